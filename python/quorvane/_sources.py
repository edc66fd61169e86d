"""An archive that is not a file of its own: bytes in memory, or a binary
file object, read by the library through a read-at callback."""

from __future__ import annotations

import ctypes
import io
import threading
from typing import IO, Optional, Union

from . import _native

Buffer = Union[bytes, bytearray, memoryview]


class Source:
    """The caller's bytes or file object as the library reads them. It keeps
    the object alive as long as the archive or a stream of it is open, and
    keeps what a read raised, for the call that caused it to raise."""

    def __init__(self, size: int, described: str):
        self.size = size
        self.described = described
        self.raised: Optional[BaseException] = None
        self.read_at = _native.READ_AT(self._read_at)

    def _read_at(self, user: Optional[int], position: int, out: Optional[int], count: int) -> int:
        try:
            return self.copy(position, out or 0, count)
        except BaseException as error:  # noqa: B036 (an exception cannot cross into C)
            if self.raised is None:
                self.raised = error
            return 0

    def copy(self, position: int, out: int, count: int) -> int:
        raise NotImplementedError

    def release(self) -> None:
        """Lets go of the caller's object, once nothing reads it."""

    def raise_kept(self) -> None:
        raised, self.raised = self.raised, None
        if raised is not None:
            raise raised


class MemorySource(Source):
    """Bytes, a bytearray or a memoryview, read where they are."""

    def __init__(self, data: Buffer):
        view = memoryview(data).cast("B")
        self._pinned: Optional[ctypes.c_char] = None
        if view.readonly:
            self._held = data if isinstance(data, bytes) else bytes(view)
            self._address = ctypes.cast(ctypes.c_char_p(self._held), ctypes.c_void_p).value or 0
        else:
            # Read in place; the object cannot change size while it is.
            self._held = data
            if len(view):
                self._pinned = ctypes.c_char.from_buffer(view)
            self._address = ctypes.addressof(self._pinned) if self._pinned is not None else 0
        super().__init__(len(view), f"<{type(data).__name__} of {len(view)} bytes>")

    def release(self) -> None:
        self._pinned = None
        self._held = b""
        self._address = 0
        self.size = 0

    def copy(self, position: int, out: int, count: int) -> int:
        count = max(0, min(count, self.size - position))
        if count:
            ctypes.memmove(out, self._address + position, count)
        return count


class FileSource(Source):
    """A seekable binary file object, read under a lock: the library may
    read from several threads at once."""

    def __init__(self, file: IO[bytes]):
        if isinstance(file, io.TextIOBase):
            raise TypeError("quorvane.open needs a binary file object, not a text one")
        if not file.seekable():
            raise ValueError("quorvane.open needs a seekable file object")
        self._file: IO[bytes] = file
        self._lock = threading.Lock()
        size = file.seek(0, io.SEEK_END)
        name = getattr(file, "name", None)
        super().__init__(size, repr(name) if name is not None else repr(file))

    def release(self) -> None:
        self._file = io.BytesIO()

    def copy(self, position: int, out: int, count: int) -> int:
        with self._lock:
            self._file.seek(position)
            data = self._file.read(count)
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError(f"the file object's read gave {type(data).__name__}, not bytes")
        ctypes.memmove(out, bytes(data), len(data))
        return len(data)
