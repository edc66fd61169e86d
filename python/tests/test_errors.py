"""Errors as Python has them: OSError subclasses with errno for files,
ValueError and TypeError for bad arguments, DamagedEntry (never
MemoryError) for a size that lies, and Ctrl-C that stops a long run."""
import errno
import os
import struct
import subprocess
import sys
import textwrap

import pytest

import quorvane
from quorvane import _native
from conftest import run

@pytest.mark.parametrize("where, kind, number", [
    ("absent.pak", FileNotFoundError, errno.ENOENT),
    ("file.txt/x.pak", NotADirectoryError, errno.ENOTDIR),
])
def test_a_file_that_cannot_be_opened_is_its_oserror(tmp_path, where, kind, number):
    (tmp_path / "file.txt").write_bytes(b"a file")
    path = tmp_path / where
    with pytest.raises(kind) as raised:
        quorvane.open(path)
    assert isinstance(raised.value, quorvane.FileError)
    assert isinstance(raised.value, quorvane.Error)
    assert raised.value.errno == number
    assert raised.value.strerror == os.strerror(number)
    assert raised.value.filename == path


def test_a_writer_where_a_folder_is_missing_is_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        quorvane.open(tmp_path / "missing" / "w.pak", "w")
    assert isinstance(raised.value, quorvane.Error)
    assert raised.value.errno == errno.ENOENT


def test_an_unknown_error_number_is_a_plain_file_error():
    from quorvane._errors import file_error
    assert type(file_error("x: cannot open. it failed", 0)) is quorvane.FileError
    error = file_error("x: cannot open", errno.EACCES, "x")
    assert isinstance(error, PermissionError) and isinstance(error, quorvane.FileError)
    assert type(error) is type(file_error("y", errno.EPERM, "y"))  # made once


@pytest.fixture
def archive(packed_mod):
    with quorvane.open(packed_mod) as opened:
        yield opened


BAD_CALLS = [
    ("pack level 12", lambda a, t: quorvane.pack(t / "x.pak", t, level=12), ValueError),
    ("pack level -1", lambda a, t: quorvane.pack(t / "x.pak", t, level=-1), ValueError),
    ("pack level text", lambda a, t: quorvane.pack(t / "x.pak", t, level="6"), TypeError),
    ("pack method", lambda a, t: quorvane.pack(t / "x.pak", t, method="lzma"), ValueError),
    ("pack names", lambda a, t: quorvane.pack(t / "x.pak", t, names="latin-1"), ValueError),
    ("pack folder type", lambda a, t: quorvane.pack(t / "x.pak", 5), TypeError),
    ("pack missing folder", lambda a, t: quorvane.pack(t / "x.pak", t / "no"), quorvane.FileError),
    ("diff names", lambda a, t: quorvane.diff(t / "x.pak", t, names=1), TypeError),
    ("diff missing archive", lambda a, t: quorvane.diff(t / "no.pak", t), quorvane.FileError),
    ("open names", lambda a, t: quorvane.open(t / "x.pak", names="utf8"), ValueError),
    ("open mode", lambda a, t: quorvane.open(t / "x.pak", "a"), ValueError),
    ("writer level", lambda a, t: quorvane.open(t / "x.pak", "w", level=12), ValueError),
    ("writer to a file object", lambda a, t: quorvane.open(__import__("io").BytesIO(), "w"),
     TypeError),
    ("read a number", lambda a, t: a.read(3), TypeError),
    ("read absent", lambda a, t: a.read("absent"), KeyError),
    ("open for writing", lambda a, t: a.open("readme.txt", "w"), ValueError),
    ("extract absent", lambda a, t: a.extract("absent", t), KeyError),
    ("extractall one name", lambda a, t: a.extractall(t, "readme.txt"), TypeError),
    ("extractall keep", lambda a, t: a.extractall(t, keep="yes"), TypeError),
    ("extractall pattern", lambda a, t: a.extractall(t, include=3), TypeError),
    ("extractall NUL", lambda a, t: a.extractall("a\0b"), ValueError),
    ("test pattern", lambda a, t: a.test(exclude=[None]), TypeError),
]


@pytest.mark.parametrize("call, error", [c[1:] for c in BAD_CALLS], ids=[c[0] for c in BAD_CALLS])
def test_bad_calls_raise_what_python_raises(archive, tmp_path, call, error):
    with pytest.raises(error):
        call(archive, tmp_path)
    assert not (tmp_path / "x.pak").exists()


CLOSED_CALLS = {
    "read": lambda a: a.read("readme.txt"),
    "open": lambda a: a.open("readme.txt"),
    "extractall": lambda a: a.extractall("out"),
    "extract": lambda a: a.extract("readme.txt", "out"),
    "test": lambda a: a.test(),
    "testzip": lambda a: a.testzip(),
}


@pytest.mark.parametrize("call", CLOSED_CALLS.values(), ids=CLOSED_CALLS)
def test_a_closed_archive_refuses_every_call(packed_mod, tmp_path, call, monkeypatch):
    monkeypatch.chdir(tmp_path)
    archive = quorvane.open(packed_mod)
    archive.close()
    archive.close()
    with pytest.raises(ValueError):
        call(archive)
    assert not (tmp_path / "out").exists()


LIAR = textwrap.dedent("""
    import resource, sys
    import quorvane
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
    with quorvane.open(sys.argv[1]) as archive:
        entry = archive.getinfo("huge.bin")
        try:
            archive.read(entry)
        except quorvane.DamagedEntry as damaged:
            print(entry.size, damaged.size, len(damaged.recovered))
""")


@pytest.mark.parametrize("method", ["--zlib", "--store"])
def test_a_size_that_lies_is_damage_not_memory_error(tmp_path, method):
    folder = tmp_path / "one"
    folder.mkdir()
    (folder / "huge.bin").write_bytes(b"x")
    code, transcript = run("quorvane-pack", method, tmp_path / "liar.pak", folder)
    assert code == 0, transcript
    data = bytearray((tmp_path / "liar.pak").read_bytes())
    struct.pack_into("<I", data, len(data) - 8, 0xFFFFFFFF)  # the size, 4 GiB
    (tmp_path / "liar.pak").write_bytes(bytes(data))
    done = subprocess.run([sys.executable, "-c", LIAR, str(tmp_path / "liar.pak")],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [str(0xFFFFFFFF), str(0xFFFFFFFF), "1"]
