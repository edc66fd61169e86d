"""An open archive: its entries, their bytes whole or as streams, and
extracting and testing them as the quorvane program does."""

from __future__ import annotations

import ctypes
import os
import threading
from types import TracebackType
from typing import (IO, Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Type,
                    Union)

from . import _native
from ._entries import Entry
from ._errors import (DamagedEntry, EntryNotFound, UnsafeName, check, error_number, file_error,
                      folder_not_archive, raise_last)
from ._guard import CallGuard
from ._reports import OUTCOMES, ExtractReport, Outcome, RawEntryRecord
from ._sources import FileSource, MemorySource, Source
from ._stream import EntryReader, RawEntryStream

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Name = Union[str, bytes, Entry]
Patterns = Union[None, StrPath, Iterable[StrPath]]
ArchiveFile = Union[StrPath, bytes, bytearray, memoryview, IO[bytes]]

NAME_RULES = {"utf-8": _native.NAMES_UTF8, "cp1252": _native.NAMES_CP1252}
METHODS = {_native.METHOD_STORE: "store", _native.METHOD_ZLIB: "zlib"}

# The most bytes a deflate stream gives per byte of it, with room for its
# header and last block (as the library bounds its buffers).
_MOST_INFLATED_PER_BYTE = 1032
_MOST_INFLATED_SLACK = 1024


def name_rule(names: str) -> int:
    """The C interface's number for a names="..." argument."""
    if not isinstance(names, str):
        raise TypeError(f"names must be a str, not {type(names).__name__}")
    if names not in NAME_RULES:
        raise ValueError(f"names must be 'utf-8' or 'cp1252', not {names!r}")
    return NAME_RULES[names]


def path_bytes(path: StrPath, what: str = "path") -> bytes:
    """A path argument as the library takes it."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"{what} must be a path (str, bytes or os.PathLike), "
                        f"not {type(path).__name__}")
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError(f"{what} holds a NUL byte")
    return encoded


def _patterns(patterns: Patterns, what: str) -> List[bytes]:
    if patterns is None:
        return []
    if isinstance(patterns, (str, bytes, os.PathLike)):
        return [path_bytes(patterns, what)]
    return [path_bytes(pattern, what) for pattern in patterns]


class Handle:
    """The library's archive, freed once the Archive and every stream
    opened from it let go of it; and the caller's source, kept alive as
    long."""

    def __init__(self, pointer: ctypes.c_void_p, source: Optional[Source]):
        self.pointer = pointer
        self.source = source
        self._users = 1
        self._lock = threading.Lock()

    def use(self) -> None:
        with self._lock:
            if not self._users:
                raise ValueError("the archive is closed")
            self._users += 1

    def release(self) -> None:
        with self._lock:
            self._users -= 1
            if self._users:
                return
        _native.lib.quorvane_archive_close(ctypes.byref(self.pointer))
        if self.source is not None:
            self.source.release()  # the caller's bytes are the caller's again
            self.source = None

    def raise_kept(self) -> None:
        """Raises what the caller's source raised during the last call."""
        if self.source is not None:
            self.source.raise_kept()


class Archive:
    """An open archive (zipfile's ``ZipFile``, for reading); a context
    manager. Its entries may be read from several threads at once.

    ``file`` is a path, a seekable binary file object or the archive's
    bytes (bytes, bytearray, memoryview), which the archive reads in place
    and keeps alive while it or a stream of it is open.
    ``names="cp1252"`` reads the names as Windows code page 1252, as
    ``--names=cp1252``.
    """

    def __init__(self, file: ArchiveFile, names: str = "utf-8"):
        rule = name_rule(names)
        source: Optional[Source] = None
        pointer = ctypes.c_void_p()
        self.filename: Optional[str] = None  #: the archive's path, or a file object's name
        if isinstance(file, (bytes, bytearray, memoryview)):
            source = MemorySource(file)
        elif isinstance(file, (str, os.PathLike)):
            self.filename = os.fsdecode(file)
        elif hasattr(file, "read") and hasattr(file, "seek"):
            source = FileSource(file)
            name = getattr(file, "name", None)
            self.filename = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
        else:
            raise TypeError("quorvane.open takes a path, a binary file object or bytes, "
                            f"not {type(file).__name__}")
        if source is None:
            encoded = path_bytes(file, "file")  # type: ignore[arg-type]
            status = _native.lib.quorvane_archive_open(encoded, rule, ctypes.byref(pointer))
            if status == _native.NOT_AN_ARCHIVE and os.path.isdir(encoded):
                raise folder_not_archive(_native.last_message(), _native.last_reason(),
                                         file)  # type: ignore[arg-type]
            check(status, file)  # type: ignore[arg-type]
            try:
                self._size = os.stat(encoded).st_size
            except OSError:
                self._size = 1 << 64
        else:
            status = _native.lib.quorvane_archive_open_source(
                source.size, source.read_at, None, rule, ctypes.byref(pointer))
            source.raise_kept()
            check(status)
            self._size = source.size
        self._handle = Handle(pointer, source)
        self._closed = False
        self._file = file if source is None or isinstance(source, FileSource) else None
        self.names = names  #: how names become text: "utf-8" or "cp1252"
        method = ctypes.c_int()
        check(_native.lib.quorvane_archive_method(pointer, ctypes.byref(method)))
        self.method = METHODS[method.value]  #: "zlib" or "store"
        # The directory is made into Entry objects when first asked for, so
        # that a script that only extracts or tests pays nothing for them.
        self._entry_list: Optional[List[Entry]] = None
        self._names: Optional[Dict[Union[str, bytes], Entry]] = None
        self._directory_lock = threading.Lock()

    # ---- Life ----

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def close(self) -> None:
        """Lets go of the archive. Streams still open keep reading it; every
        other call raises ValueError."""
        if not self._closed:
            self._closed = True
            self._handle.release()

    def __del__(self) -> None:
        if not getattr(self, "_closed", True):
            try:
                self.close()
            except Exception:  # noqa: BLE001 (the interpreter may be going away)
                pass

    def __repr__(self) -> str:
        if self._closed:
            return "<quorvane.Archive [closed]>"
        if self.filename is not None:
            return f"<quorvane.Archive filename={self.filename!r} mode='r'>"
        return f"<quorvane.Archive file={self._file!r} mode='r'>" if self._file is not None \
            else f"<quorvane.Archive of {self._size} bytes in memory mode='r'>"

    def _begin(self) -> Handle:
        if self._closed:
            raise ValueError("the archive is closed")
        self._handle.use()
        return self._handle

    # ---- The directory ----

    @property
    def _entries(self) -> List[Entry]:
        if self._entry_list is None:
            with self._directory_lock:
                if self._entry_list is None:
                    self._entry_list = self._read_directory()
        return self._entry_list

    def _read_directory(self) -> List[Entry]:
        handle = self._begin()
        try:
            count = ctypes.c_size_t()
            check(_native.lib.quorvane_archive_entry_count(handle.pointer, ctypes.byref(count)))
            native = _native.Entry()
            entries = []
            read_entry = _native.lib.quorvane_archive_entry
            string_at = ctypes.string_at
            for index in range(count.value):
                check(read_entry(handle.pointer, index, ctypes.byref(native)))
                name_bytes = string_at(native.name_bytes, native.name_bytes_length)
                text = string_at(native.name, native.name_length)
                entries.append(Entry(text.decode("utf-8", "surrogateescape"), name_bytes,
                                     native.size, native.packed_size, bool(native.is_folder),
                                     index))
            return entries
        finally:
            handle.release()

    @property
    def _by_name(self) -> Dict[Union[str, bytes], Entry]:
        # Each name's last entry: the one whose file extracting leaves.
        if self._names is None:
            names: Dict[Union[str, bytes], Entry] = {}
            for entry in self._entries:
                names[entry.name] = entry
                names[entry.name_bytes] = entry
            self._names = names
        return self._names

    def __iter__(self) -> Iterator[Entry]:
        """The entries, in directory order."""
        return iter(self._entries)

    def __len__(self) -> int:
        return len(self._entries)

    def __contains__(self, name: object) -> bool:
        """Whether an entry has this name (text or bytes), or is this Entry."""
        if isinstance(name, Entry):
            return self._owns(name)
        return isinstance(name, (str, bytes)) and name in self._by_name

    def _owns(self, entry: Entry) -> bool:
        return entry.index < len(self._entries) and self._entries[entry.index] == entry

    def namelist(self) -> List[str]:
        """Every entry's name, in directory order (folders end in "/")."""
        return [entry.name for entry in self._entries]

    def infolist(self) -> List[Entry]:
        """Every entry, in directory order."""
        return list(self._entries)

    def getinfo(self, name: Name) -> Entry:
        """The last entry of that name (text or bytes), the one extracting
        leaves; ``EntryNotFound``, a ``KeyError``, when there is none."""
        if isinstance(name, Entry):
            if self._owns(name):
                return name
            raise EntryNotFound(f"no entry {name.name!r} in this archive")
        if not isinstance(name, (str, bytes)):
            raise TypeError(f"an entry's name is a str or bytes, not {type(name).__name__}")
        found = self._by_name.get(name)
        if found is None:
            raise EntryNotFound(f"there is no entry named {name!r} in the archive")
        return found

    __getitem__ = getinfo

    # ---- Reading ----

    def _most_bytes(self, entry: Entry) -> int:
        """The most bytes the entry's stored bytes can give."""
        held = min(entry.packed_size, self._size)
        if self.method == "zlib":
            return held * _MOST_INFLATED_PER_BYTE + _MOST_INFLATED_SLACK
        return held

    def read(self, name: Name) -> bytes:
        """The entry's bytes. ``DamagedEntry`` carries what could be
        recovered. Memory is never reserved for more than the entry's
        stored bytes can give, whatever size it claims."""
        entry = self.getinfo(name)
        handle = self._begin()
        try:
            if entry.size <= self._most_bytes(entry):
                return self._read_in_place(handle, entry)
            return self._read_growing(handle, entry)
        finally:
            handle.release()

    def _read_in_place(self, handle: Handle, entry: Entry) -> bytes:
        # Straight into the bytes object given back, where CPython lets a
        # new one be filled (as its own C code does); else into a bytearray,
        # copied once.
        size = entry.size
        data, address = _native.new_bytes(size)
        written = ctypes.c_size_t()
        status = _native.lib.quorvane_archive_read_into(handle.pointer, entry.index, address, size,
                                                        ctypes.byref(written))
        handle.raise_kept()
        if status == _native.DAMAGED_ENTRY:
            recovered = bytes(data[:written.value])
            raise DamagedEntry(_native.last_message(), recovered, len(recovered), size)
        check(status)
        return bytes(data) if isinstance(data, bytearray) else data

    def _read_growing(self, handle: Handle, entry: Entry) -> bytes:
        # A size no stored bytes of this length reach: the library reads
        # into memory that grows with what comes, and finds the damage.
        data = ctypes.c_void_p()
        size = ctypes.c_size_t()
        status = _native.lib.quorvane_archive_read(handle.pointer, entry.index, ctypes.byref(data),
                                                   ctypes.byref(size))
        try:
            got = _native.string_at(data.value, size.value)
        finally:
            _native.lib.quorvane_free(data)
        handle.raise_kept()
        if status == _native.DAMAGED_ENTRY:
            raise DamagedEntry(_native.last_message(), got, len(got), entry.size)
        check(status)
        return got

    def open(self, name: Name, mode: str = "r") -> EntryReader:
        """The entry's bytes as a buffered binary file object (see
        ``EntryReader``), streamed: memory stays the same whatever its
        size. An archive is read-only: a mode other than "r" raises
        ValueError (``quorvane.open(path, "w")`` writes a new archive)."""
        if mode != "r":
            raise ValueError(f"entries are opened for reading only (mode 'r'), not {mode!r}; "
                             "quorvane.open(path, 'w') writes a new archive")
        entry = self.getinfo(name)
        handle = self._begin()
        try:
            return EntryReader(RawEntryStream(handle, entry), entry)
        finally:
            handle.release()

    # ---- Extracting and testing ----

    def _run(self, folder: Optional[bytes], include: Patterns = None, exclude: Patterns = None,
             keep: bool = False, backup: bool = False, indexes: Sequence[int] = (),
             stop: Optional[Callable[[int], bool]] = None) -> ExtractReport:
        """Extracts into `folder` (None: tests); `stop(outcome)` may end
        the run after an entry."""
        if not isinstance(keep, bool) or not isinstance(backup, bool):
            raise TypeError("keep and backup are True or False")
        includes = _patterns(include, "include")
        excludes = _patterns(exclude, "exclude")
        options = ctypes.c_void_p()
        check(_native.lib.quorvane_extract_options_new(ctypes.byref(options)))
        try:
            for pattern in includes:
                check(_native.lib.quorvane_extract_options_include(options, pattern))
            for pattern in excludes:
                check(_native.lib.quorvane_extract_options_exclude(options, pattern))
            check(_native.lib.quorvane_extract_options_keep(options, keep))
            check(_native.lib.quorvane_extract_options_backup(options, backup))
            for index in indexes:
                check(_native.lib.quorvane_extract_options_entry(options, index))
            unmatched: List[str] = []
            hear_pattern = _native.PATTERN_CALLBACK(
                lambda user, pattern: unmatched.append(os.fsdecode(pattern)))
            check(_native.lib.quorvane_extract_options_on_unmatched(options, hear_pattern, None))
            return ExtractReport(self._run_with(folder, options, stop), unmatched)
        finally:
            _native.lib.quorvane_extract_options_free(ctypes.byref(options))

    def _run_with(self, folder: Optional[bytes], options: ctypes.c_void_p,
                  stop: Optional[Callable[[int], bool]]) -> List[RawEntryRecord]:
        records: List[RawEntryRecord] = []
        guard = CallGuard()
        string_at = ctypes.string_at

        def hear(user: Optional[int], pointer: "ctypes._Pointer[_native.EntryRecord]") -> int:
            try:
                if guard.raised is not None:
                    return 1
                record = pointer.contents
                records.append((string_at(record.name_bytes, record.name_bytes_length),
                                record.index, record.outcome, record.bytes, record.size,
                                record.old_kept, record.backup_name or b"", record.reason or b"",
                                record.text or b"", error_number(record)))
                return 1 if stop is not None and stop(record.outcome) else 0
            except BaseException as error:  # noqa: B036 (raised once the run has stopped)
                guard.keep(error)
                return 1

        callback = _native.ENTRY_CALLBACK(hear)
        handle = self._begin()
        try:
            with guard:
                if folder is None:
                    status = _native.lib.quorvane_archive_test(handle.pointer, options, callback,
                                                               None, None)
                else:
                    status = _native.lib.quorvane_archive_extract(handle.pointer, folder, options,
                                                                  callback, None, None)
        finally:
            handle.release()
        guard.raise_kept()
        handle.raise_kept()
        if status != _native.OK and not (status == _native.STOPPED and stop is not None):
            raise_last(status)
        return records

    def _indexes(self, members: Iterable[Name]) -> List[int]:
        if isinstance(members, (str, bytes, Entry)):
            raise TypeError("members is a list of names or entries, not one")
        return [self.getinfo(member).index for member in members]

    def extractall(self, path: Optional[StrPath] = None, members: Optional[Iterable[Name]] = None,
                   *, include: Patterns = None, exclude: Patterns = None, keep: bool = False,
                   backup: bool = False) -> ExtractReport:
        """Extracts the entries (``members``, names or entries; else every
        one) into ``path`` (else the working folder) as ``quorvane`` does:
        no file outside the folder, a damaged entry never replaces what is
        there. ``include`` and ``exclude`` are patterns as ``-i`` and ``-x``
        take them, ``keep`` is ``-n`` and ``backup`` is ``--backup``.
        Returns one record per entry; entries that failed do not raise
        (``report.complete`` says whether all went through). Ctrl-C stops
        the run after the entry being made and raises KeyboardInterrupt."""
        folder = b"" if path is None else path_bytes(path)
        indexes = None if members is None else self._indexes(members)
        if indexes == []:
            return ExtractReport([], [])
        return self._run(folder, include, exclude, keep, backup, indexes or ())

    def extract(self, member: Name, path: Optional[StrPath] = None) -> str:
        """Extracts one entry into ``path`` (else the working folder) and
        returns the path it wrote, as zipfile's ``extract`` does. Raises
        ``DamagedEntry`` (what could be recovered is written where nothing
        was), ``UnsafeName`` for a name that reaches outside the folder, or
        ``FileError`` when the file could not be made."""
        entry = self.getinfo(member)
        folder = path_bytes(os.getcwd() if path is None else path)
        report = self._run(folder, indexes=[entry.index])
        written = self._extracted_path(entry, folder)
        record = report.entries[-1]
        if record.outcome in (Outcome.DONE, Outcome.FOLDER, Outcome.EXISTS):
            return written
        message = f"{entry.name}: {record.text}"
        if record.outcome == Outcome.DAMAGED:
            raise DamagedEntry(message, b"", record.bytes, record.size)
        if record.outcome == Outcome.UNSAFE_NAME:
            raise UnsafeName(message)
        raise file_error(message, record.errno, written)

    def _extracted_path(self, entry: Entry, folder: bytes) -> str:
        handle = self._begin()
        path = ctypes.c_void_p()
        try:
            check(_native.lib.quorvane_archive_extracted_path(handle.pointer, entry.index, folder,
                                                              ctypes.byref(path)))
            written = ctypes.string_at(path.value or 0)
        finally:
            _native.lib.quorvane_free(path)
            handle.release()
        return os.path.normpath(os.fsdecode(written))

    def test(self, include: Patterns = None, exclude: Patterns = None) -> ExtractReport:
        """Reads and checks the entries as ``quorvane -t`` does, writing
        nothing: one record per entry. Ctrl-C stops it as it stops
        ``extractall``."""
        return self._run(None, include, exclude)

    def testzip(self) -> Optional[str]:
        """The name of the first entry whose data is damaged, or None, as
        zipfile's ``testzip``."""
        def broken(outcome: int) -> bool:
            return OUTCOMES[outcome] not in (Outcome.DONE, Outcome.FOLDER)

        report = self._run(None, stop=broken)
        for record in report:
            if broken(OUTCOMES.index(record.outcome)):
                return record.name
        return None

