"""An entry's bytes as a binary file object: an io.BufferedReader over the
library's stream, as zipfile's ZipExtFile is over its inflater."""

from __future__ import annotations

import ctypes
import io
import threading
from typing import TYPE_CHECKING, Optional

from . import _native
from ._entries import Entry
from ._errors import DamagedEntry, check, raise_last

if TYPE_CHECKING:
    from ._archive import Handle

# What the buffered reader asks the library for at a time.
BUFFER_SIZE = 64 * 1024


class RawEntryStream(io.RawIOBase):
    """The library's stream of one entry. Its own lock keeps it to one
    thread at a time, whoever calls (the buffered reader holds one too)."""

    def __init__(self, handle: "Handle", entry: Entry):
        super().__init__()
        self._lock = threading.Lock()
        self._handle = handle
        self._entry = entry
        self._stream = ctypes.c_void_p()
        self._position = 0
        self.damage: Optional[DamagedEntry] = None  # met where the end would be
        self.name = entry.name
        handle.use()
        try:
            self._open()
        except BaseException:
            handle.release()
            raise

    def _open(self) -> None:
        status = _native.lib.quorvane_stream_open(self._handle.pointer, self._entry.index,
                                                  ctypes.byref(self._stream))
        self._handle.raise_kept()
        check(status)
        self._position = 0
        self.damage = None

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def _read_locked(self, address: int, capacity: int) -> int:
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        if self.damage is not None or capacity == 0:
            return 0
        got = ctypes.c_size_t()
        status = _native.lib.quorvane_stream_read(self._stream, address, capacity,
                                                  ctypes.byref(got))
        self._handle.raise_kept()
        if status == _native.DAMAGED_ENTRY:
            self._position += got.value
            self.damage = DamagedEntry(_native.last_message(), b"", self._position,
                                       self._entry.size)
            return got.value
        if status != _native.OK:
            raise_last(status)
        self._position += got.value
        return got.value

    def readinto(self, buffer: "memoryview | bytearray") -> int:  # type: ignore[override]
        with memoryview(buffer) as view, view.cast("B") as bytes_view:
            if not len(bytes_view):
                return 0
            target = ctypes.c_char.from_buffer(bytes_view)
            try:
                with self._lock:
                    return self._read_locked(ctypes.addressof(target), len(bytes_view))
            finally:
                del target

    def tell(self) -> int:
        return self._position

    def seek(self, offset: int, whence: int = io.SEEK_SET) -> int:
        """Forward by reading and dropping bytes; backward by opening the
        entry's stream again and reading up to the place. Stops at the end."""
        with self._lock:
            if self.closed:
                raise ValueError("I/O operation on closed file.")
            if whence == io.SEEK_SET:
                target = offset
            elif whence == io.SEEK_CUR:
                target = self._position + offset
            elif whence == io.SEEK_END:
                target = self._entry.size + offset
            else:
                raise ValueError(f"invalid whence ({whence}, should be 0, 1 or 2)")
            if target < 0:
                raise ValueError(f"negative seek position {target}")
            if target < self._position:
                _native.lib.quorvane_stream_close(ctypes.byref(self._stream))
                self._open()
            scratch = ctypes.create_string_buffer(min(BUFFER_SIZE, max(1, target)))
            while self._position < target:
                wanted = min(len(scratch), target - self._position)
                if not self._read_locked(ctypes.addressof(scratch), wanted):
                    break
            return self._position

    def close(self) -> None:
        with self._lock:
            if not self.closed:
                _native.lib.quorvane_stream_close(ctypes.byref(self._stream))
                self._handle.release()
            super().close()


class EntryReader(io.BufferedReader):
    """An entry's bytes as a buffered binary file object, as zipfile's
    ``open`` gives: ``read``, ``readline``, iteration by lines, ``seek``
    and ``tell``, ``name`` (the entry's name), a context manager. Memory
    stays the same whatever the entry's size.

    ``seek`` goes forward by reading (and dropping) bytes and backward by
    starting the entry's stream over and reading up to the place: cheap
    for a stored entry's near places, as slow as reading for far ones.
    It stops at the end of the entry.

    May be shared between threads: each call holds the reader's lock.

    Damaged data gives every byte that can be recovered, then the read
    that would give nothing raises ``DamagedEntry`` (``recovered_size``
    counts what the stream gave); ``read()`` of the whole rest raises it
    at once, with the bytes it had gathered in ``recovered``.
    """

    def __init__(self, raw: RawEntryStream, entry: Entry):
        super().__init__(raw, BUFFER_SIZE)
        self._entry_raw = raw
        self.entry = entry  #: the entry read
        # One call at a time, whole: io.BufferedReader's own lock lets
        # bytes go missing when threads mix read and read1 on one stream.
        self._call_lock = threading.RLock()

    def _raise_damage(self, gathered: bytes = b"") -> None:
        damage = self._entry_raw.damage
        if damage is not None:
            raise DamagedEntry(str(damage), gathered, damage.recovered_size, damage.size)

    def read(self, size: Optional[int] = -1, /) -> bytes:
        """Up to ``size`` bytes (all the rest for -1 or None); b"" at the end."""
        with self._call_lock:
            data = super().read(size)
            if size is None or size < 0 or (not data and size != 0):
                self._raise_damage(data)
            return data

    def read1(self, size: int = -1, /) -> bytes:
        """Up to ``size`` bytes, from the buffer or one read of the entry."""
        with self._call_lock:
            data = super().read1(size)
            if not data and size != 0:
                self._raise_damage()
            return data

    def readinto(self, buffer: "memoryview | bytearray", /) -> int:  # type: ignore[override]
        """Fills ``buffer`` with the next bytes; how many (0 at the end)."""
        with self._call_lock:
            count = super().readinto(buffer)
            if not count and len(memoryview(buffer)):
                self._raise_damage()
            return count

    def readinto1(self, buffer: "memoryview | bytearray", /) -> int:  # type: ignore[override]
        """``readinto``, with at most one read of the entry."""
        with self._call_lock:
            count = super().readinto1(buffer)
            if not count and len(memoryview(buffer)):
                self._raise_damage()
            return count

    def readline(self, size: Optional[int] = -1, /) -> bytes:
        """The next line, with its b"\\n"; b"" at the end."""
        with self._call_lock:
            line = super().readline(size)
            if not line and size != 0:
                self._raise_damage()
            return line

    def peek(self, size: int = 0, /) -> bytes:
        """The buffered bytes ahead, without moving on."""
        with self._call_lock:
            return super().peek(size)

    def seek(self, offset: int, whence: int = io.SEEK_SET, /) -> int:
        """Moves to ``offset`` (see the class's words on seeking)."""
        with self._call_lock:
            return super().seek(offset, whence)

    def tell(self) -> int:
        """Where the next read starts."""
        with self._call_lock:
            return super().tell()

    def __next__(self) -> bytes:
        with self._call_lock:
            line = super().__next__()
        return line

    def __repr__(self) -> str:
        state = " [closed]" if self.closed else ""
        return f"<quorvane.EntryReader name={self.entry.name!r}{state}>"
