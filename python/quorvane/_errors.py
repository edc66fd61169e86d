"""What the quorvane module raises: every failure is a quorvane.Error, and a
file the system could not open, read or write is an OSError too, of the
subclass its error number calls for (FileNotFoundError, ...)."""

from __future__ import annotations

import errno as errno_names
import os
import threading
from typing import Dict, Type, Union

from . import _native


class Error(Exception):
    """Any failure of the quorvane library."""


class FileError(Error, OSError):
    """A file could not be opened, read or written.

    Where the system's error number is known the error is also the OSError
    subclass Python raises for it (``FileNotFoundError``,
    ``IsADirectoryError``, ``PermissionError``...), with ``errno``,
    ``strerror`` and ``filename`` set.
    """


class NotAnArchive(Error):
    """The file is not a PAK archive, or its directory is damaged.

    ``reason`` is the reason ``quorvane -t`` gives in brackets ("" when it
    gives none); ``damaged_directory`` tells a sound header over a directory
    that runs past the file or cannot be.
    """

    def __init__(self, message: str, reason: str = "", damaged_directory: bool = False):
        super().__init__(message)
        self.reason = reason
        self.damaged_directory = damaged_directory


class _FolderNotArchive(NotAnArchive, IsADirectoryError):
    """A folder where an archive was asked for: NotAnArchive, as the
    programs say, and IsADirectoryError, as zipfile raises."""

    def __init__(self, message: str, reason: str, filename: "Filename"):
        IsADirectoryError.__init__(self, errno_names.EISDIR, os.strerror(errno_names.EISDIR),
                                   filename)
        self.message = message
        self.reason = reason
        self.damaged_directory = False


_FolderNotArchive.__name__ = _FolderNotArchive.__qualname__ = "IsADirectoryError"


def folder_not_archive(message: str, reason: str, filename: "Filename") -> NotAnArchive:
    """What opening a folder as an archive raises."""
    return _FolderNotArchive(message, reason, filename)


class DamagedEntry(Error):
    """An entry's data is short or broken.

    ``recovered`` holds the bytes that could be had (exactly those
    ``quorvane`` writes for the entry), ``recovered_size`` their count and
    ``size`` what the entry should hold. A stream has handed its recovered
    bytes out already: there ``recovered`` holds only those the failing call
    had gathered and ``recovered_size`` counts all it gave.
    """

    def __init__(self, message: str, recovered: bytes = b"", recovered_size: int = 0,
                 size: int = 0):
        super().__init__(message)
        self.recovered = recovered
        self.recovered_size = recovered_size
        self.size = size


class EntryNotFound(Error, KeyError):
    """No entry has the name asked for (a KeyError, as zipfile's)."""

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""


class OutOfMemory(Error, MemoryError):
    """Memory ran out for a request."""


class WriteRefused(Error):
    """An archive being written refused an entry (a name the format cannot
    hold, one given twice, an archive past 4 GiB) or was given up."""


class UnsafeName(Error):
    """An entry's name reaches outside the folder it is extracted into:
    nothing was made for it."""


_OS_ERRORS: Dict[int, Type[OSError]] = {
    errno_names.ENOENT: FileNotFoundError,
    errno_names.EEXIST: FileExistsError,
    errno_names.EISDIR: IsADirectoryError,
    errno_names.ENOTDIR: NotADirectoryError,
    errno_names.EACCES: PermissionError,
    errno_names.EPERM: PermissionError,
    errno_names.EINTR: InterruptedError,
}
_file_errors: Dict[Type[OSError], Type[FileError]] = {}
_file_errors_lock = threading.Lock()


def _file_error_class(number: int) -> Type[FileError]:
    """FileError, joined with the OSError subclass that `number` calls for."""
    system_class = _OS_ERRORS.get(number)
    if system_class is None:
        return FileError
    with _file_errors_lock:
        made = _file_errors.get(system_class)
        if made is None:
            made = type(system_class.__name__, (FileError, system_class),
                        {"__module__": __name__, "__doc__": FileError.__doc__})
            _file_errors[system_class] = made
        return made


Filename = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", None]


def file_error(message: str, number: int, filename: Filename = None) -> FileError:
    """The FileError for the system's error `number` (0: not known)."""
    if not number:
        return FileError(message)
    error = _file_error_class(number)(number, os.strerror(number), filename)
    error.message = message  # type: ignore[attr-defined]
    return error


def raise_last(status: int, filename: Filename = None) -> None:
    """Raises what this thread's last call of the library, which returned
    `status`, calls for."""
    message = _native.last_message()
    if status == _native.FILE_ERROR:
        raise file_error(message, _native.lib.quorvane_last_system_error(), filename)
    if status == _native.NOT_AN_ARCHIVE:
        raise NotAnArchive(message, _native.last_reason(), bool(_native.lib.quorvane_last_damaged_directory()))
    if status == _native.DAMAGED_ENTRY:
        raise DamagedEntry(message)
    if status == _native.ENTRY_NOT_FOUND:
        raise EntryNotFound(message)
    if status == _native.WRITE_REFUSED:
        raise WriteRefused(message)
    if status == _native.OUT_OF_MEMORY:
        raise OutOfMemory(message)
    if status == _native.BAD_ARGUMENT:
        raise ValueError(message)
    raise Error(message)


def check(status: int, filename: Filename = None) -> None:
    """Raises for a status other than OK."""
    if status != _native.OK:
        raise_last(status, filename)


def error_number(record: object) -> int:
    """A record's system error number, where the library gives it."""
    return int(getattr(record, "system_error", 0))


__all__ = ["DamagedEntry", "EntryNotFound", "Error", "FileError", "NotAnArchive", "OutOfMemory",
           "UnsafeName", "WriteRefused", "check", "error_number", "file_error",
           "folder_not_archive", "raise_last"]
