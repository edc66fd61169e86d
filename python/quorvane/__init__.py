"""Read, extract, write, pack and compare the PAK archives of Dolmrath.

    import quorvane
    with quorvane.open("data.pak") as archive:
        for entry in archive:
            print(entry.name, entry.size)

An archive opens as zipfile opens its archives and answers to zipfile's
names (``namelist``, ``infolist``, ``getinfo``, ``read``, ``open``,
``extract``, ``extractall``, ``testzip``); ``quorvane.open(path, "w")``
writes a new one. Damaged data raises ``DamagedEntry`` with the bytes that
could be recovered, a file that is no archive ``NotAnArchive``. The module
calls the quorvane library's C interface (quorvane.h) through ctypes.
See docs/python.md.
"""

from __future__ import annotations

from typing import Literal, Union, overload

from . import _native
from ._archive import Archive, ArchiveFile, StrPath
from ._entries import Entry
from ._errors import (DamagedEntry, EntryNotFound, Error, FileError, NotAnArchive, OutOfMemory,
                      UnsafeName, WriteRefused)
from ._reports import (Change, DiffReport, DiffRow, EntryReport, ExtractReport, Outcome,
                       PackEntryReport, PackOutcome, PackReport)
from ._stream import EntryReader
from ._writing import ArchiveWriter, diff, pack

__version__: str = _native.version()

# `open` stays out: `from quorvane import *` must not hide the built-in.
__all__ = [
    "Archive", "ArchiveWriter", "Change", "DamagedEntry", "DiffReport", "DiffRow", "Entry",
    "EntryNotFound", "EntryReader", "EntryReport", "Error", "ExtractReport", "FileError",
    "NotAnArchive", "Outcome", "OutOfMemory", "PackEntryReport", "PackOutcome", "PackReport",
    "UnsafeName", "WriteRefused", "diff", "pack",
]


@overload
def open(file: ArchiveFile, mode: Literal["r"] = "r", names: str = "utf-8", *,
         method: str = "zlib", level: int = 6) -> Archive: ...


@overload
def open(file: StrPath, mode: Literal["w"], names: str = "utf-8", *, method: str = "zlib",
         level: int = 6) -> ArchiveWriter: ...


def open(file: ArchiveFile, mode: str = "r", names: str = "utf-8", *, method: str = "zlib",
         level: int = 6) -> Union[Archive, ArchiveWriter]:  # noqa: A001 (as zipfile's)
    """Opens an archive, as zipfile's ``ZipFile``.

    ``mode="r"`` reads ``file``: a path, a seekable binary file object, or
    the archive's bytes (bytes, bytearray, memoryview); it gives an
    ``Archive``. ``mode="w"`` writes a new archive at the path ``file``
    with ``method`` ("zlib" or "store") and zlib's ``level``; it gives an
    ``ArchiveWriter``, which replaces the file only when closed cleanly.
    ``names="cp1252"`` reads (or writes) names as Windows code page 1252,
    as ``--names=cp1252``.
    """
    if mode == "r":
        return Archive(file, names)
    if mode == "w":
        return ArchiveWriter(file, method, level, names)  # type: ignore[arg-type]
    raise ValueError(f"mode must be 'r' or 'w', not {mode!r}")
