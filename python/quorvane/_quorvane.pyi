# The native half of the quorvane package; scripts use quorvane itself.
from typing import List

Buffer = memoryview

class EntryStream:
    def readinto(self, buffer: Buffer) -> int: ...
    @property
    def position(self) -> int: ...

class Archive:
    def __init__(self, path: bytes, cp1252: bool = ...) -> None: ...
    @property
    def method(self) -> int: ...
    # (index, name bytes, name as UTF-8 bytes, size, packed size, folder)
    def entries(self) -> List[tuple[int, bytes, bytes, int, int, bool]]: ...
    def read(self, index: int) -> bytes: ...
    def open(self, index: int) -> EntryStream: ...
    def extract(self, folder: bytes, include: List[bytes], exclude: List[bytes], keep: bool,
                backup: bool) -> ExtractReport: ...
    def test(self, include: List[bytes], exclude: List[bytes]) -> ExtractReport: ...

class EntryReport:
    index: int
    name_bytes: bytes
    outcome: str
    bytes: int
    size: int
    old_kept: bool
    backup_name: bytes
    reason: str
    text: str

class ExtractReport:
    entries: List[EntryReport]
    unmatched_patterns: List[str]
    complete: bool

class PackEntryReport:
    name_bytes: bytes
    outcome: str
    text: str

class PackReport:
    entries: List[PackEntryReport]
    complete: bool

class DiffRow:
    name_bytes: bytes
    change: str
    text: str

class DiffReport:
    rows: List[DiffRow]
    same: bool

def pack(folder: bytes, path: bytes, method: int, level: int, base: bytes,
         cp1252: bool) -> PackReport: ...
def diff(path: bytes, folder: bytes, cp1252: bool) -> DiffReport: ...
