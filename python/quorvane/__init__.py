"""Read, extract, pack and compare the PAK archives of Dolmrath.

    import quorvane
    with quorvane.open("data.pak") as archive:
        for entry in archive:
            print(entry.name, entry.size)

Entries are read whole (``archive.read(name)``) or streamed
(``archive.open(name)``); damaged data raises ``DamagedEntry`` with the bytes
that could be recovered, a file that is no archive ``NotAnArchive``.
"""

from __future__ import annotations

import io
import os
from dataclasses import dataclass
from typing import Dict, Iterable, Iterator, List, Optional, Union

from . import _quorvane
from ._errors import (DamagedEntry, EntryNotFound, Error, FileError, NotAnArchive, OutOfMemory,
                      WriteRefused)

__all__ = [
    "Archive", "DamagedEntry", "DiffReport", "DiffRow", "Entry", "EntryNotFound", "EntryReader",
    "Error", "ExtractReport", "EntryReport", "FileError", "NotAnArchive", "OutOfMemory",
    "PackEntryReport", "PackReport", "WriteRefused", "diff", "open", "pack",
]

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Name = Union[str, bytes, "Entry"]

_METHODS = {0: "store", 1: "zlib"}
_NAME_RULES = ("utf-8", "cp1252")


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", "surrogateescape")


@dataclass(frozen=True)
class Entry:
    """One entry of an archive's directory."""

    name: str  # the name as text; bytes that are no UTF-8 kept by surrogateescape
    name_bytes: bytes  # the name as the archive holds it
    size: int
    packed_size: int
    is_dir: bool  # an entry without data stands for a folder
    index: int  # its place in the directory


class EntryReader(io.RawIOBase):
    """An entry's bytes, streamed: memory stays the same whatever its size.

    Damaged data gives every byte that can be recovered, then the read that
    would give nothing raises DamagedEntry.
    """

    def __init__(self, stream: _quorvane.EntryStream, entry: Entry):
        super().__init__()
        self._stream = stream
        self.entry = entry

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:  # type: ignore[override]
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        with memoryview(buffer) as view:
            return self._stream.readinto(view.cast("B"))

    def tell(self) -> int:
        return self._stream.position

    def close(self) -> None:
        self._stream = None  # type: ignore[assignment]
        super().close()


@dataclass(frozen=True)
class EntryReport:
    """What extracting or testing did with one entry."""

    name: str
    name_bytes: bytes
    index: int
    outcome: str  # done, folder, unsafe name, damaged, write error, exists
    bytes: int  # written (or checked)
    size: int
    old_kept: bool  # damaged: what was at the entry's place stays as it was
    backup_name: str  # the old file's new name, when it was kept aside
    reason: str  # the system's words, for a write error
    text: str  # the words the transcript ends the entry's line with


class ExtractReport:
    """One record per entry taken, in directory order."""

    def __init__(self, native):
        self._native = native
        self._entries: Optional[List[EntryReport]] = None
        # Include patterns that took nothing.
        self.unmatched_patterns: List[str] = list(native.unmatched_patterns)
        self.complete: bool = native.complete  # every entry done in full

    @property
    def entries(self) -> List[EntryReport]:
        # Made when first asked for: a script that only extracts pays
        # nothing for records it never reads.
        if self._entries is None:
            self._entries = [
                EntryReport(_text(r.name_bytes), r.name_bytes, r.index, r.outcome, r.bytes,
                            r.size, r.old_kept, _text(r.backup_name), r.reason, r.text)
                for r in self._native.entries
            ]
        return self._entries

    def __iter__(self) -> Iterator[EntryReport]:
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self.entries)


def _patterns(patterns: Union[None, StrPath, Iterable[StrPath]]) -> List[bytes]:
    if patterns is None:
        return []
    if isinstance(patterns, (str, bytes, os.PathLike)):
        patterns = [patterns]
    return [os.fsencode(p) for p in patterns]


class Archive:
    """An open archive; a context manager. Its entries may be read from
    several threads at once."""

    def __init__(self, path: StrPath, names: str = "utf-8"):
        if names not in _NAME_RULES:
            raise ValueError(f"names must be one of {_NAME_RULES}, not {names!r}")
        self._native: Optional[_quorvane.Archive] = _quorvane.Archive(
            os.fsencode(path), names == "cp1252")
        self.path = path
        self.method: str = _METHODS[self._native.method]
        # The directory as the native side gives it; its Entry objects and
        # the index by name are made when first asked for, so that a script
        # that only extracts or tests pays nothing for them.
        self._directory = self._native.entries()
        self._entry_list: Optional[List[Entry]] = None
        self._names: Optional[Dict[Union[str, bytes], Entry]] = None

    @property
    def _entries(self) -> List[Entry]:
        if self._entry_list is None:
            self._entry_list = [
                Entry(_text(text), name_bytes, size, packed, is_dir, index)
                for index, name_bytes, text, size, packed, is_dir in self._directory
            ]
        return self._entry_list

    @property
    def _by_name(self) -> Dict[Union[str, bytes], Entry]:
        # Each name's last entry: the one whose file extracting leaves.
        if self._names is None:
            self._names = {}
            for entry in self._entries:
                self._names[entry.name] = entry
                self._names[entry.name_bytes] = entry
        return self._names

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def close(self) -> None:
        """Lets go of the file (streams still open keep it until they go)."""
        self._native = None

    def _open_native(self) -> _quorvane.Archive:
        if self._native is None:
            raise ValueError("the archive is closed")
        return self._native

    def __iter__(self) -> Iterator[Entry]:
        return iter(self._entries)

    def __len__(self) -> int:
        return len(self._entries)

    def __contains__(self, name: object) -> bool:
        return isinstance(name, (str, bytes)) and name in self._by_name

    def entries(self) -> List[Entry]:
        return list(self._entries)

    def names(self) -> List[str]:
        return [entry.name for entry in self._entries]

    def entry(self, name: Name) -> Entry:
        """The last entry of that name (text or bytes); EntryNotFound (a
        KeyError) when there is none."""
        if isinstance(name, Entry):
            if name.index < len(self._entries) and self._entries[name.index] == name:
                return name
            raise EntryNotFound(f"no entry {name.name!r} in this archive")
        found = self._by_name.get(name)  # type: ignore[arg-type]
        if found is None:
            raise EntryNotFound(f"no entry named {name!r}")
        return found

    __getitem__ = entry

    def read(self, name: Name) -> bytes:
        """The entry's bytes; DamagedEntry carries what could be recovered."""
        return self._open_native().read(self.entry(name).index)

    def open(self, name: Name) -> EntryReader:
        """The entry's bytes as a binary file object, streamed."""
        entry = self.entry(name)
        return EntryReader(self._open_native().open(entry.index), entry)

    def extract(self, folder: StrPath, include: Union[None, StrPath, Iterable[StrPath]] = None,
                exclude: Union[None, StrPath, Iterable[StrPath]] = None, keep: bool = False,
                backup: bool = False) -> ExtractReport:
        """Extracts the entries into ``folder`` as ``quorvane`` does, with its
        patterns (-i, -x), -n (keep) and --backup."""
        return ExtractReport(self._open_native().extract(
            os.fsencode(folder), _patterns(include), _patterns(exclude), keep, backup))

    def test(self, include: Union[None, StrPath, Iterable[StrPath]] = None,
             exclude: Union[None, StrPath, Iterable[StrPath]] = None) -> ExtractReport:
        """Reads and checks the entries as ``quorvane -t`` does, writing nothing."""
        return ExtractReport(self._open_native().test(_patterns(include), _patterns(exclude)))


def open(path: StrPath, names: str = "utf-8") -> Archive:  # noqa: A001 (as zipfile's)
    """Opens the archive at ``path``. ``names="cp1252"`` reads its names as
    Windows code page 1252, as ``--names=cp1252``."""
    return Archive(path, names)


@dataclass(frozen=True)
class PackEntryReport:
    name: str
    name_bytes: bytes
    outcome: str  # packed, unchanged, folder, left out, temporary file
    text: str


@dataclass(frozen=True)
class PackReport:
    entries: List[PackEntryReport]
    complete: bool  # every file and folder is in the archive

    def __iter__(self) -> Iterator[PackEntryReport]:
        return iter(self.entries)


def pack(folder: StrPath, path: StrPath, method: str = "zlib", base: Optional[StrPath] = None,
         level: int = 6, names: str = "utf-8") -> PackReport:
    """Packs ``folder`` into the archive at ``path`` as ``quorvane-pack``
    does; ``base`` is an old archive whose unchanged entries are taken as
    they are (--base)."""
    methods = {v: k for k, v in _METHODS.items()}
    if method not in methods:
        raise ValueError(f"method must be 'zlib' or 'store', not {method!r}")
    if names not in _NAME_RULES:
        raise ValueError(f"names must be one of {_NAME_RULES}, not {names!r}")
    native = _quorvane.pack(os.fsencode(folder), os.fsencode(path), methods[method], level,
                            b"" if base is None else os.fsencode(base), names == "cp1252")
    return PackReport([
        PackEntryReport(_text(r.name_bytes), r.name_bytes, r.outcome, r.text)
        for r in native.entries
    ], native.complete)


@dataclass(frozen=True)
class DiffRow:
    name: str
    name_bytes: bytes
    change: str  # same, added, removed, changed, unreadable, left out
    text: str  # the line quorvane-pack --diff prints for it


@dataclass(frozen=True)
class DiffReport:
    rows: List[DiffRow]
    same: bool  # nothing added, removed, changed or unknown

    def __iter__(self) -> Iterator[DiffRow]:
        return iter(self.rows)


def diff(path: StrPath, folder: StrPath, names: str = "utf-8") -> DiffReport:
    """Compares ``folder`` with the archive at ``path`` as
    ``quorvane-pack --diff`` does, writing nothing."""
    if names not in _NAME_RULES:
        raise ValueError(f"names must be one of {_NAME_RULES}, not {names!r}")
    native = _quorvane.diff(os.fsencode(path), os.fsencode(folder), names == "cp1252")
    return DiffReport([DiffRow(_text(r.name_bytes), r.name_bytes, r.change, r.text)
                       for r in native.rows], native.same)
