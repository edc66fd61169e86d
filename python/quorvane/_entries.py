"""An entry of an archive's directory, with zipfile's ZipInfo names beside
the module's own."""

from __future__ import annotations

from typing import Tuple


class Entry:
    """One entry of an archive's directory (zipfile's ``ZipInfo``).

    ``name`` is the name as text: under ``names="utf-8"`` the bytes that are
    not UTF-8 kept as ``surrogateescape`` keeps them, so that
    ``os.fsencode(entry.name) == entry.name_bytes``; ``name_bytes`` is the
    name as the archive holds it.
    """

    __slots__ = ("name", "name_bytes", "size", "packed_size", "index", "_folder")

    def __init__(self, name: str, name_bytes: bytes, size: int, packed_size: int, folder: bool,
                 index: int):
        self.name = name
        self.name_bytes = name_bytes
        self.size = size  #: the bytes it holds, as its directory says
        self.packed_size = packed_size  #: the bytes it takes in the archive
        self.index = index  #: its place in the directory
        self._folder = folder

    def is_dir(self) -> bool:
        """True for an entry without data that stands for a folder."""
        return self._folder

    @property
    def filename(self) -> str:
        """``name``, by zipfile's word."""
        return self.name

    @property
    def file_size(self) -> int:
        """``size``, by zipfile's word."""
        return self.size

    @property
    def compress_size(self) -> int:
        """``packed_size``, by zipfile's word."""
        return self.packed_size

    def _key(self) -> Tuple[int, bytes, int, int, bool]:
        return (self.index, self.name_bytes, self.size, self.packed_size, self._folder)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Entry):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __repr__(self) -> str:
        kind = " folder" if self._folder else ""
        return (f"<quorvane.Entry {self.name!r}{kind} size={self.size} "
                f"packed_size={self.packed_size}>")
