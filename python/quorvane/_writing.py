"""Writing archives: a folder packed as quorvane-pack packs it, entries
given one by one (ArchiveWriter), and an archive compared with a folder."""

from __future__ import annotations

import builtins
import ctypes
import os
import threading
from types import TracebackType
from typing import List, Optional, Type, Union

from . import _native
from ._archive import StrPath, name_rule, path_bytes
from ._errors import check, error_number, raise_last
from ._guard import CallGuard
from ._reports import CHANGES, PACK_OUTCOMES, DiffReport, DiffRow, PackEntryReport, PackReport

_METHODS = {"zlib": _native.METHOD_ZLIB, "store": _native.METHOD_STORE}
Data = Union[bytes, bytearray, memoryview, str]

# What a file given to ArchiveWriter.write is read in.
_PIECE = 1 << 20


def _pack_options(method: str, level: int, names: str,
                  base: Optional[StrPath]) -> ctypes.c_void_p:
    """The library's packing options, checked here so that a bad argument
    is a ValueError or TypeError before anything is written."""
    if not isinstance(method, str) or method not in _METHODS:
        raise ValueError(f"method must be 'zlib' or 'store', not {method!r}")
    if not isinstance(level, int) or isinstance(level, bool):
        raise TypeError(f"level must be an int, not {type(level).__name__}")
    if not 0 <= level <= 9:
        raise ValueError(f"level must be 0 to 9 (zlib's levels), not {level}")
    rule = name_rule(names)
    base_path = None if base is None else path_bytes(base, "base")
    options = ctypes.c_void_p()
    check(_native.lib.quorvane_pack_options_new(ctypes.byref(options)))
    try:
        check(_native.lib.quorvane_pack_options_method(options, _METHODS[method]))
        check(_native.lib.quorvane_pack_options_level(options, level))
        check(_native.lib.quorvane_pack_options_names(options, rule))
        check(_native.lib.quorvane_pack_options_base(options, base_path))
    except BaseException:
        _native.lib.quorvane_pack_options_free(ctypes.byref(options))
        raise
    return options


def pack(archive: StrPath, folder: StrPath, method: str = "zlib", base: Optional[StrPath] = None,
         level: int = 6, names: str = "utf-8") -> PackReport:
    """Packs ``folder`` into the archive at ``archive`` as ``quorvane-pack``
    does (the archive first, as in every call that takes both). ``method``
    is "zlib" or "store", ``level`` zlib's (0 to 9); ``base`` is an old
    archive whose unchanged entries are taken as they are (``--base``);
    ``names="cp1252"`` stores names in code page 1252. The archive is
    replaced only once the new one is complete. Files left out are in the
    report (``report.complete``); Ctrl-C stops the run after the file
    being packed, leaving no temporary file, and raises KeyboardInterrupt."""
    archive_path = path_bytes(archive, "archive")
    folder_path = path_bytes(folder, "folder")
    options = _pack_options(method, level, names, base)
    records: List[PackEntryReport] = []
    guard = CallGuard()

    def hear(user: Optional[int], pointer: "ctypes._Pointer[_native.PackRecord]") -> int:
        try:
            if guard.raised is not None:
                return 1
            record = pointer.contents
            records.append(PackEntryReport(_native.string_at(record.name, record.name_length),
                                           PACK_OUTCOMES[record.outcome],
                                           (record.text or b"").decode("utf-8", "replace"),
                                           error_number(record)))
            return 0
        except BaseException as error:  # noqa: B036 (raised once the run has stopped)
            guard.keep(error)
            return 1

    callback = _native.PACK_ENTRY_CALLBACK(hear)
    try:
        check(_native.lib.quorvane_pack_options_on_entry(options, callback, None))
        with guard:
            status = _native.lib.quorvane_pack(archive_path, folder_path, options,
                                               _native.PACK_CALLBACK(0), None,
                                               None)
    finally:
        _native.lib.quorvane_pack_options_free(ctypes.byref(options))
    guard.raise_kept()
    check(status)
    return PackReport(records)


def diff(archive: StrPath, folder: StrPath, names: str = "utf-8") -> DiffReport:
    """Compares ``folder`` with the archive at ``archive`` as
    ``quorvane-pack --diff`` does, writing nothing: a row per name of
    either, in the packer's order."""
    archive_path = path_bytes(archive, "archive")
    folder_path = path_bytes(folder, "folder")
    rule = name_rule(names)
    rows: List[DiffRow] = []
    guard = CallGuard()

    def hear(user: Optional[int], pointer: "ctypes._Pointer[_native.DiffRow]") -> None:
        try:
            row = pointer.contents
            rows.append(DiffRow(_native.string_at(row.name, row.name_length), CHANGES[row.change],
                                (row.text or b"").decode("utf-8", "replace"), error_number(row)))
        except BaseException as error:  # noqa: B036 (raised once the call has returned)
            guard.keep(error)

    same = ctypes.c_int()
    status = _native.lib.quorvane_diff(archive_path, folder_path, rule,
                                       _native.DIFF_CALLBACK(hear), None, ctypes.byref(same))
    guard.raise_kept()
    check(status)
    return DiffReport(rows, bool(same.value))


def _arcname(filename: StrPath) -> str:
    """zipfile's name for a file given without one: no drive, no leading
    separator, no "." or ".." parts, "/" between folders."""
    path = os.fsdecode(filename)
    path = os.path.splitdrive(path)[1].replace(os.sep, "/")
    if os.altsep:
        path = path.replace(os.altsep, "/")
    return "/".join(part for part in path.split("/") if part not in ("", ".", ".."))


class ArchiveWriter:
    """A new archive, written entry by entry (zipfile's ``ZipFile`` in mode
    "w"), compressed as ``quorvane-pack`` compresses files: the same bytes
    under the same names in the same order make the same archive. A context
    manager.

    The archive is written beside its path and takes its place only when
    closed cleanly: ``close()``, or the end of a ``with`` block without an
    exception. An exception inside the block, or a writer dropped unclosed,
    leaves whatever was at the path as it was.

    Names are text (encoded by ``names``: "utf-8", or "cp1252") or bytes as
    the archive will hold them, with "/" between folders. A name the format
    cannot hold, one given twice, an empty file or an archive past 4 GiB
    raise ``WriteRefused``.
    """

    def __init__(self, file: StrPath, method: str = "zlib", level: int = 6,
                 names: str = "utf-8"):
        if not isinstance(file, (str, bytes, os.PathLike)):
            raise TypeError("an archive is written to a path, not a "
                            f"{type(file).__name__}")
        path = path_bytes(file, "file")
        options = _pack_options(method, level, names, None)
        self._writer = ctypes.c_void_p()
        try:
            check(_native.lib.quorvane_writer_open(path, options, ctypes.byref(self._writer)),
                  file)
        finally:
            _native.lib.quorvane_pack_options_free(ctypes.byref(options))
        self._lock = threading.Lock()
        self._closed = False
        self._encoding = "cp1252" if names == "cp1252" else "utf-8"
        self.filename = os.fsdecode(file)  #: the archive's path
        self.names = names

    def _name(self, name: Union[str, bytes]) -> bytes:
        if isinstance(name, bytes):
            return name
        if isinstance(name, str):
            return name.encode(self._encoding, "surrogateescape")
        raise TypeError(f"an entry's name is a str or bytes, not {type(name).__name__}")

    def _open_writer(self) -> ctypes.c_void_p:
        if self._closed:
            raise ValueError("the archive writer is closed")
        return self._writer

    def writestr(self, name: Union[str, bytes], data: Data) -> None:
        """Adds an entry named ``name`` holding ``data`` (bytes, or text,
        written as UTF-8). A name ending in "/" adds a folder, which must
        hold no data."""
        encoded = self._name(name)
        if isinstance(data, str):
            data = data.encode("utf-8")
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError(f"data must be bytes or str, not {type(data).__name__}")
        if encoded.endswith(b"/"):
            if len(data):
                raise ValueError(f"{name!r} names a folder, which holds no data")
            self.mkdir(name)
            return
        view = memoryview(data).cast("B")
        held = view.tobytes() if view.readonly and not isinstance(data, bytes) else data
        with self._lock:
            writer = self._open_writer()
            if isinstance(held, bytes):
                check(_native.lib.quorvane_writer_add(writer, encoded, len(encoded), held,
                                                      len(held)))
                return
            target = ctypes.c_char.from_buffer(view) if len(view) else None
            try:
                check(_native.lib.quorvane_writer_add(
                    writer, encoded, len(encoded), ctypes.addressof(target) if target is not None else None,
                    len(view)))
            finally:
                del target

    def mkdir(self, name: Union[str, bytes]) -> None:
        """Adds a folder entry (a "/" is added to ``name`` when it has none)."""
        encoded = self._name(name)
        with self._lock:
            check(_native.lib.quorvane_writer_add_folder(self._open_writer(), encoded,
                                                         len(encoded)))

    def write(self, filename: StrPath, arcname: Union[str, bytes, None] = None) -> None:
        """Adds the file at ``filename`` (a folder adds a folder entry) under
        ``arcname``, else under its path without drive, leading separator or
        ".." parts, as zipfile does. The file is read in pieces: memory stays
        bounded whatever its size."""
        name = _arcname(filename) if arcname is None else arcname
        if os.path.isdir(filename):
            self.mkdir(name)
            return
        encoded = self._name(name)
        guard = CallGuard()
        with builtins.open(filename, "rb") as file, self._lock:
            writer = self._open_writer()

            def read(user: Optional[int], out: Optional[int], capacity: int,
                     got: "ctypes._Pointer[ctypes.c_size_t]") -> int:
                try:
                    if guard.raised is not None:
                        return 1
                    piece = file.read(min(capacity, _PIECE))
                    ctypes.memmove(out or 0, piece, len(piece))
                    got[0] = len(piece)
                    return 0
                except BaseException as error:  # noqa: B036 (raised once the call returns)
                    guard.keep(error)
                    return 1

            with guard:
                status = _native.lib.quorvane_writer_add_from(writer, encoded, len(encoded),
                                                              _native.READ(read), None)
        guard.raise_kept()
        check(status)

    def close(self) -> None:
        """Finishes the archive and puts it at its path."""
        with self._lock:
            if self._closed:
                return
            self._closed = True
            try:
                status = _native.lib.quorvane_writer_finish(self._writer)
                if status != _native.OK:
                    raise_last(status, self.filename)
            finally:
                _native.lib.quorvane_writer_free(ctypes.byref(self._writer))

    def abandon(self) -> None:
        """Gives the archive up: nothing at its path changes."""
        with self._lock:
            if not self._closed:
                self._closed = True
                _native.lib.quorvane_writer_free(ctypes.byref(self._writer))

    @property
    def closed(self) -> bool:
        """Whether the writer was closed or given up."""
        return self._closed

    def __enter__(self) -> "ArchiveWriter":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if kind is None:
            self.close()
        else:
            self.abandon()

    def __del__(self) -> None:
        if not getattr(self, "_closed", True):
            try:
                self.abandon()
            except Exception:  # noqa: BLE001 (the interpreter may be going away)
                pass

    def __repr__(self) -> str:
        state = " [closed]" if self._closed else ""
        return f"<quorvane.ArchiveWriter filename={self.filename!r} mode='w'{state}>"
