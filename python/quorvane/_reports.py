"""What extracting, testing, packing and comparing report: one record per
entry, file or name, each with its outcome as an enum whose values are the
words scripts compared with before (``record.outcome == "done"`` holds)."""

from __future__ import annotations

import enum
from typing import Iterator, List, Sequence, Tuple


def _text(raw: bytes) -> str:
    return raw.decode("utf-8", "surrogateescape")


class _Words(str, enum.Enum):
    def __str__(self) -> str:
        return str(self.value)


class Outcome(_Words):
    """What extracting or testing did with an entry."""

    DONE = "done"  #: all of its bytes written (or checked)
    FOLDER = "folder"  #: a folder entry: its folders stand
    UNSAFE_NAME = "unsafe name"  #: the name reaches outside the folder: nothing made
    DAMAGED = "damaged"  #: short or broken data: what could be had
    WRITE_ERROR = "write error"  #: a file or folder could not be made or written
    EXISTS = "exists"  #: something was at the place and was kept (keep=True)


class PackOutcome(_Words):
    """What packing did with a file or folder."""

    PACKED = "packed"
    UNCHANGED = "unchanged"  #: taken from the base archive as it was
    FOLDER = "folder"  #: an empty folder, kept as a folder entry
    LEFT_OUT = "left out"  #: not packed (unreadable, too large...): see the text
    TEMPORARY_FILE = "temporary file"  #: one of the programs' own leftovers: not packed


class Change(_Words):
    """How a name differs between an archive and a folder."""

    SAME = "same"  #: the archive holds the file as it is
    ADDED = "added"  #: in the folder only
    REMOVED = "removed"  #: in the archive only
    CHANGED = "changed"  #: in both, with other bytes
    UNREADABLE = "unreadable"  #: the file could not be read: not known
    LEFT_OUT = "left out"  #: in the folder only, and packing would leave it out


# The C interface's numbers, in the order of its enums.
OUTCOMES = list(Outcome)
PACK_OUTCOMES = list(PackOutcome)
CHANGES = list(Change)


class EntryReport:
    """What extracting or testing did with one entry."""

    __slots__ = ("name", "name_bytes", "index", "outcome", "bytes", "size", "old_kept",
                 "backup_name", "reason", "text", "errno")

    def __init__(self, name_bytes: bytes, index: int, outcome: Outcome, written: int, size: int,
                 old_kept: bool, backup_name: str, reason: str, text: str, errno: int):
        self.name = _text(name_bytes)  #: the name as text (surrogateescape for other bytes)
        self.name_bytes = name_bytes  #: the name as the archive holds it
        self.index = index  #: the entry's place in the directory
        self.outcome = outcome
        self.bytes = written  #: written (or checked)
        self.size = size  #: the entry's size
        self.old_kept = old_kept  #: damaged: what was at the entry's place stays as it was
        self.backup_name = backup_name  #: the old file's new name, when it was kept aside
        self.reason = reason  #: the system's words, for a write error
        self.text = text  #: the words the transcript ends the entry's line with
        self.errno = errno  #: the system's error number for a write error (0: not known)

    def __repr__(self) -> str:
        return f"<EntryReport {self.name!r} {self.outcome.value}: {self.text!r}>"


# A record as the callback copies it, made into an EntryReport when asked.
RawEntryRecord = Tuple[bytes, int, int, int, int, int, bytes, bytes, bytes, int]


class ExtractReport:
    """What extracting or testing did: one record per entry taken, in
    directory order (iterate over it, or ``entries``)."""

    def __init__(self, raw: Sequence[RawEntryRecord], unmatched_patterns: List[str]):
        self._raw = raw
        self._entries: List[EntryReport] = []
        self.unmatched_patterns = unmatched_patterns  #: include patterns that took nothing

    @property
    def entries(self) -> List[EntryReport]:
        """The records, made when first asked for: a script that only
        extracts pays nothing for them."""
        if len(self._entries) != len(self._raw):
            self._entries = [
                EntryReport(name, index, OUTCOMES[outcome], written, size, bool(old_kept),
                            _text(backup), _text(reason), _text(text), errno)
                for name, index, outcome, written, size, old_kept, backup, reason, text, errno
                in self._raw
            ]
        return self._entries

    @property
    def complete(self) -> bool:
        """Every entry done in full (done, folder, or kept as asked)."""
        return all(OUTCOMES[raw[2]] in (Outcome.DONE, Outcome.FOLDER, Outcome.EXISTS)
                   for raw in self._raw)

    def __iter__(self) -> Iterator[EntryReport]:
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self._raw)

    def __repr__(self) -> str:
        return f"<ExtractReport of {len(self)} entries, complete={self.complete}>"


class PackEntryReport:
    """What packing did with one file or folder."""

    __slots__ = ("name", "name_bytes", "outcome", "text", "errno")

    def __init__(self, name_bytes: bytes, outcome: PackOutcome, text: str, errno: int):
        self.name = _text(name_bytes)
        self.name_bytes = name_bytes  #: the entry's name as the archive holds it
        self.outcome = outcome
        self.text = text  #: the words quorvane-pack ends the line with
        self.errno = errno  #: the system's error number when it was left out (0: not known)

    def __repr__(self) -> str:
        return f"<PackEntryReport {self.name!r} {self.outcome.value}: {self.text!r}>"


class PackReport:
    """What packing did: a record per file and folder, in the packer's order."""

    def __init__(self, entries: List[PackEntryReport]):
        self.entries = entries

    @property
    def complete(self) -> bool:
        """Every file and folder is in the archive."""
        return all(entry.outcome != PackOutcome.LEFT_OUT for entry in self.entries)

    def __iter__(self) -> Iterator[PackEntryReport]:
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self.entries)

    def __repr__(self) -> str:
        return f"<PackReport of {len(self)} entries, complete={self.complete}>"


class DiffRow:
    """How one name differs between an archive and a folder."""

    __slots__ = ("name", "name_bytes", "change", "text", "errno")

    def __init__(self, name_bytes: bytes, change: Change, text: str, errno: int):
        self.name = _text(name_bytes)
        self.name_bytes = name_bytes
        self.change = change
        self.text = text  #: the line quorvane-pack --diff prints for it
        self.errno = errno  #: the system's error number when unreadable (0: not known)

    def __repr__(self) -> str:
        return f"<DiffRow {self.name!r} {self.change.value}>"


class DiffReport:
    """Every name of the archive and the folder, in the packer's order."""

    def __init__(self, rows: List[DiffRow], same: bool):
        self.rows = rows
        self.same = same  #: nothing added, removed, changed or unknown

    def __iter__(self) -> Iterator[DiffRow]:
        return iter(self.rows)

    def __len__(self) -> int:
        return len(self.rows)

    def __repr__(self) -> str:
        return f"<DiffReport of {len(self)} names, same={self.same}>"
