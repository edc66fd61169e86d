"""The quorvane library's C interface (quorvane.h), loaded with ctypes.

The library is looked for in this order: the file the environment variable
QUORVANE_LIBRARY names, the package's own folder (libquorvane.so* on Linux,
quorvane.dll on Windows, libquorvane*.dylib elsewhere), then wherever
ctypes.util.find_library("quorvane") finds it. Every call used is declared
here with its argument and result types, so that ctypes checks them.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import glob
import os
import sys
from typing import Callable, Iterator, List, Optional, Tuple, Type, Union

c_size_p = ctypes.POINTER(ctypes.c_size_t)


def _candidates() -> Iterator[str]:
    named = os.environ.get("QUORVANE_LIBRARY")
    if named:
        yield named
    here = os.path.dirname(os.path.abspath(__file__))
    if sys.platform == "win32":
        pattern = "quorvane.dll"
    elif sys.platform.startswith("linux"):
        pattern = "libquorvane.so*"
    else:
        pattern = "libquorvane*.dylib"
    # The newest version first (libquorvane.so.1.0 before libquorvane.so.1).
    yield from sorted(glob.glob(os.path.join(here, pattern)), reverse=True)
    found = ctypes.util.find_library("quorvane")
    if found:
        yield found


def _load() -> ctypes.CDLL:
    tried: List[str] = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            tried.append(f"{candidate} ({error})")
    raise ImportError("the quorvane library could not be loaded; tried: " +
                      ("; ".join(tried) or "QUORVANE_LIBRARY (not set), the package's folder "
                       "and ctypes.util.find_library('quorvane'), which found nothing"))


lib = _load()

# quorvane_status
OK = 0
FILE_ERROR = 1
NOT_AN_ARCHIVE = 2
DAMAGED_ENTRY = 3
ENTRY_NOT_FOUND = 4
WRITE_REFUSED = 5
OUT_OF_MEMORY = 6
BAD_ARGUMENT = 7
BUFFER_TOO_SMALL = 8
STOPPED = 9
CALLBACK_FAILED = 10
INTERNAL_ERROR = 11

METHOD_STORE = 0
METHOD_ZLIB = 1
NAMES_UTF8 = 0
NAMES_CP1252 = 1


class Entry(ctypes.Structure):
    _fields_ = [("index", ctypes.c_size_t), ("name_bytes", ctypes.c_void_p),
                ("name_bytes_length", ctypes.c_size_t), ("name", ctypes.c_void_p),
                ("name_length", ctypes.c_size_t), ("size", ctypes.c_uint64),
                ("packed_size", ctypes.c_uint64), ("is_folder", ctypes.c_int)]


def _with_system_error(fields: list) -> list:  # type: ignore[type-arg]
    """The records end with the system's error number (0 where none)."""
    return fields + [("system_error", ctypes.c_int)]


class ExtractSummary(ctypes.Structure):
    _fields_ = [("entries", ctypes.c_size_t), ("incomplete", ctypes.c_size_t),
                ("unmatched_patterns", ctypes.c_size_t)]


class PackSummary(ctypes.Structure):
    _fields_ = [("entries", ctypes.c_size_t), ("left_out", ctypes.c_size_t)]


def _declare(name: str, result: Optional[Type[ctypes._SimpleCData]],  # type: ignore[type-arg]
             *arguments: object) -> None:
    function = getattr(lib, name)
    function.restype = result
    function.argtypes = arguments


_void_pp = ctypes.POINTER(ctypes.c_void_p)
_c_int = ctypes.c_int
_c_size = ctypes.c_size_t
_c_char_p = ctypes.c_char_p
_c_void_p = ctypes.c_void_p

_declare("quorvane_version", _c_char_p)
_declare("quorvane_version_number", ctypes.c_uint)
_declare("quorvane_last_message", _c_char_p)
_declare("quorvane_last_system_error", _c_int)
_declare("quorvane_last_reason", _c_char_p)
_declare("quorvane_last_damaged_directory", _c_int)
_declare("quorvane_free", None, _c_void_p)
_declare("quorvane_archive_open", _c_int, _c_char_p, _c_int, _void_pp)
_declare("quorvane_archive_close", None, _void_pp)



class EntryRecord(ctypes.Structure):
    _fields_ = _with_system_error([
        ("index", ctypes.c_size_t), ("name_bytes", ctypes.c_void_p),
        ("name_bytes_length", ctypes.c_size_t), ("outcome", ctypes.c_int),
        ("bytes", ctypes.c_uint64), ("size", ctypes.c_uint64), ("old_kept", ctypes.c_int),
        ("backup_name", ctypes.c_char_p), ("reason", ctypes.c_char_p), ("text", ctypes.c_char_p)])


class PackRecord(ctypes.Structure):
    _fields_ = _with_system_error([
        ("name", ctypes.c_void_p), ("name_length", ctypes.c_size_t), ("outcome", ctypes.c_int),
        ("text", ctypes.c_char_p)])


class DiffRow(ctypes.Structure):
    _fields_ = _with_system_error([
        ("name", ctypes.c_void_p), ("name_length", ctypes.c_size_t), ("change", ctypes.c_int),
        ("text", ctypes.c_char_p)])


READ_AT = ctypes.CFUNCTYPE(ctypes.c_size_t, ctypes.c_void_p, ctypes.c_uint64, ctypes.c_void_p,
                           ctypes.c_size_t)
READ = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, c_size_p)
ENTRY_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(EntryRecord))
PATTERN_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
PACK_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(PackRecord))
PACK_ENTRY_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(PackRecord))
DIFF_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(DiffRow))

_u64_p = ctypes.POINTER(ctypes.c_uint64)
_int_p = ctypes.POINTER(ctypes.c_int)

_declare("quorvane_archive_open_source", _c_int, ctypes.c_uint64, READ_AT, _c_void_p, _c_int,
         _void_pp)
_declare("quorvane_archive_method", _c_int, _c_void_p, _int_p)
_declare("quorvane_archive_entry_count", _c_int, _c_void_p, c_size_p)
_declare("quorvane_archive_entry", _c_int, _c_void_p, _c_size, ctypes.POINTER(Entry))
_declare("quorvane_archive_find", _c_int, _c_void_p, _c_char_p, _c_size, c_size_p)
_declare("quorvane_archive_read", _c_int, _c_void_p, _c_size, _void_pp, c_size_p)
_declare("quorvane_archive_read_into", _c_int, _c_void_p, _c_size, _c_void_p, _c_size, c_size_p)
_declare("quorvane_stream_open", _c_int, _c_void_p, _c_size, _void_pp)
_declare("quorvane_stream_read", _c_int, _c_void_p, _c_void_p, _c_size, c_size_p)
_declare("quorvane_stream_close", None, _void_pp)
_declare("quorvane_extract_options_new", _c_int, _void_pp)
_declare("quorvane_extract_options_free", None, _void_pp)
_declare("quorvane_extract_options_include", _c_int, _c_void_p, _c_char_p)
_declare("quorvane_extract_options_exclude", _c_int, _c_void_p, _c_char_p)
_declare("quorvane_extract_options_keep", _c_int, _c_void_p, _c_int)
_declare("quorvane_extract_options_backup", _c_int, _c_void_p, _c_int)
_declare("quorvane_extract_options_entry", _c_int, _c_void_p, _c_size)
_declare("quorvane_extract_options_on_unmatched", _c_int, _c_void_p, PATTERN_CALLBACK, _c_void_p)
_declare("quorvane_archive_extract", _c_int, _c_void_p, _c_char_p, _c_void_p, ENTRY_CALLBACK,
         _c_void_p, ctypes.POINTER(ExtractSummary))
_declare("quorvane_archive_extracted_path", _c_int, _c_void_p, _c_size, _c_char_p, _void_pp)
_declare("quorvane_archive_test", _c_int, _c_void_p, _c_void_p, ENTRY_CALLBACK, _c_void_p,
         ctypes.POINTER(ExtractSummary))
_declare("quorvane_pack_options_new", _c_int, _void_pp)
_declare("quorvane_pack_options_free", None, _void_pp)
_declare("quorvane_pack_options_method", _c_int, _c_void_p, _c_int)
_declare("quorvane_pack_options_level", _c_int, _c_void_p, _c_int)
_declare("quorvane_pack_options_base", _c_int, _c_void_p, _c_char_p)
_declare("quorvane_pack_options_names", _c_int, _c_void_p, _c_int)
_declare("quorvane_pack_options_on_entry", _c_int, _c_void_p, PACK_ENTRY_CALLBACK, _c_void_p)
_declare("quorvane_pack", _c_int, _c_char_p, _c_char_p, _c_void_p, PACK_CALLBACK, _c_void_p,
         ctypes.POINTER(PackSummary))
_declare("quorvane_writer_open", _c_int, _c_char_p, _c_void_p, _void_pp)
_declare("quorvane_writer_add", _c_int, _c_void_p, _c_char_p, _c_size, _c_void_p, _c_size)
_declare("quorvane_writer_add_from", _c_int, _c_void_p, _c_char_p, _c_size, READ, _c_void_p)
_declare("quorvane_writer_add_folder", _c_int, _c_void_p, _c_char_p, _c_size)
_declare("quorvane_writer_finish", _c_int, _c_void_p)
_declare("quorvane_writer_abandon", _c_int, _c_void_p)
_declare("quorvane_writer_free", None, _void_pp)
_declare("quorvane_diff", _c_int, _c_char_p, _c_char_p, _c_int, DIFF_CALLBACK, _c_void_p, _int_p)


def version() -> str:
    """The loaded library's version as the programs' --version gives it:
    major.minor, and .patch only where there is one ("1.0", "1.0.1")."""
    number = lib.quorvane_version_number()
    major, minor, patch = number // 10000, number // 100 % 100, number % 100
    return f"{major}.{minor}.{patch}" if patch else f"{major}.{minor}"


def last_message() -> str:
    """The words of this thread's last failed call."""
    return (lib.quorvane_last_message() or b"").decode("utf-8", "surrogateescape")


def last_reason() -> str:
    """Why this thread's last call found no archive."""
    return (lib.quorvane_last_reason() or b"").decode("utf-8", "surrogateescape")


def string_at(pointer: Optional[int], length: int) -> bytes:
    """`length` bytes at `pointer` (none for a null pointer)."""
    return ctypes.string_at(pointer, length) if pointer else b""


def _bytes_filled_in_place() -> Optional[Callable[[int], Tuple[Union[bytes, bytearray], int]]]:
    """CPython's way to make a bytes object of a size and fill it before
    anyone sees it, or None where there is none."""
    try:
        from_size = ctypes.pythonapi.PyBytes_FromStringAndSize
        address_of = ctypes.pythonapi.PyBytes_AsString
    except AttributeError:
        return None
    from_size.restype = ctypes.py_object
    from_size.argtypes = (ctypes.c_void_p, ctypes.c_ssize_t)
    address_of.restype = ctypes.c_void_p
    address_of.argtypes = (ctypes.py_object,)

    def made(size: int) -> Tuple[Union[bytes, bytearray], int]:
        data = from_size(None, size)
        return data, address_of(data) or 0

    return made


_made_in_place = _bytes_filled_in_place() if sys.implementation.name == "cpython" else None


def new_bytes(size: int) -> Tuple[Union[bytes, bytearray], int]:
    """A new object of `size` bytes nothing else holds yet, and its
    address, for the library to fill: bytes where CPython allows it, else a
    bytearray (0 for an empty one)."""
    if _made_in_place is not None:
        return _made_in_place(size)
    buffer = bytearray(size)
    return buffer, ctypes.addressof(ctypes.c_char.from_buffer(buffer)) if size else 0
