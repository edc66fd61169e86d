"""What the quorvane module raises: every failure is a quorvane.Error."""


class Error(Exception):
    """Any failure of the quorvane library."""


class FileError(Error, OSError):
    """A file could not be opened, read or written."""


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


class DamagedEntry(Error):
    """An entry's data is short or broken.

    ``recovered`` holds the bytes that could be had (exactly those
    ``quorvane`` writes for the entry), ``recovered_size`` their count and
    ``size`` what the entry should hold. A stream has handed its recovered
    bytes out already: there ``recovered`` is empty and ``recovered_size``
    counts what it gave.
    """

    def __init__(self, message: str, recovered: bytes = b"", recovered_size: int = 0,
                 size: int = 0):
        super().__init__(message)
        self.recovered = recovered
        self.recovered_size = recovered_size
        self.size = size


class EntryNotFound(Error, KeyError):
    """No entry has the name asked for."""

    def __str__(self) -> str:
        return str(self.args[0]) if self.args else ""


class OutOfMemory(Error, MemoryError):
    """Memory ran out for a request."""


class WriteRefused(Error):
    """An archive being written was refused."""
