"""Archives opened from bytes and file objects, and written entry by entry."""
import io
import os

import pytest

import quorvane
from conftest import MOD_TREE, files_below, run

OPENERS = {
    "bytes": lambda path: path.read_bytes(),
    "bytearray": lambda path: bytearray(path.read_bytes()),
    "memoryview": lambda path: memoryview(path.read_bytes()),
    "BytesIO": lambda path: io.BytesIO(path.read_bytes()),
    "file": lambda path: open(path, "rb"),
}


@pytest.mark.parametrize("kind", OPENERS)
def test_an_archive_opens_from_bytes_and_file_objects(packed_mod, tmp_path, kind):
    source = OPENERS[kind](packed_mod)
    with quorvane.open(source) as archive:
        got = {e.name_bytes: archive.read(e) for e in archive if not e.is_dir()}
        with archive.open("data/items.csv") as stream:
            assert stream.read() == MOD_TREE[b"data/items.csv"]
        report = archive.extractall(tmp_path / "out")
        assert report.complete
    assert got == MOD_TREE
    assert {name: data for name, data in files_below(tmp_path / "out").items()
            if data is not None} == MOD_TREE


def test_bytes_read_in_place_are_held_while_open(packed_mod):
    data = bytearray(packed_mod.read_bytes())
    archive = quorvane.open(data)
    with pytest.raises(BufferError):  # it cannot move while the archive reads it
        data.extend(b"more")
    stream = archive.open("readme.txt")
    archive.close()
    with pytest.raises(BufferError):
        data.extend(b"more")
    assert stream.read() == MOD_TREE[b"readme.txt"]
    stream.close()
    data.extend(b"more")


class FailingFile(io.BytesIO):
    """A file object whose reads raise once `reads` of them went through."""

    def __init__(self, data, reads):
        super().__init__(data)
        self.reads = reads

    def read(self, count=-1):
        self.reads -= 1
        if self.reads < 0:
            raise ConnectionError("the share went away")
        return super().read(count)


@pytest.mark.parametrize("reads", [0, 1, 2, 3, 5])
def test_a_file_object_that_raises_makes_the_call_raise(packed_mod, tmp_path, reads):
    failing = FailingFile(packed_mod.read_bytes(), reads)
    with pytest.raises(ConnectionError):
        with quorvane.open(failing) as archive:
            for entry in archive:
                archive.read(entry)
            archive.extractall(tmp_path / "out")


@pytest.mark.parametrize("file, error", [
    (io.StringIO("text"), TypeError),
    (12, TypeError),
    (None, TypeError),
    ("", quorvane.FileError),
])
def test_what_is_no_archive_source_is_refused(file, error):
    with pytest.raises(error):
        quorvane.open(file)


def test_written_entries_extract_as_given(tmp_path, mod_folder):
    path = tmp_path / "w.pak"
    with quorvane.open(path, "w", level=9) as writer:
        writer.writestr("notes/a.txt", "text, written as UTF-8: é")
        writer.writestr(b"raw/caf\xe9.bin", bytearray(b"\x00\x01" * 5000))
        writer.writestr("view.bin", memoryview(b"a view"))
        writer.writestr("empty folder/", b"")
        writer.mkdir("other")
        writer.write(mod_folder / "data" / "items.csv", "items.csv")
        writer.write(mod_folder / "textures")  # a folder: its entry
        assert repr(writer) == f"<quorvane.ArchiveWriter filename={str(path)!r} mode='w'>"
    work = tmp_path / "out"
    work.mkdir()
    code, transcript = run("quorvane", path, cwd=work)
    assert code == 0, transcript
    tree = files_below(work / "w")
    assert tree[b"notes/a.txt"] == "text, written as UTF-8: é".encode()
    assert tree[b"raw/caf\xe9.bin"] == b"\x00\x01" * 5000
    assert tree[b"view.bin"] == b"a view"
    assert tree[b"items.csv"] == MOD_TREE[b"data/items.csv"]
    assert tree[b"empty folder"] is None and tree[b"other"] is None
    textures = os.fsencode(str(mod_folder / "textures").lstrip("/"))
    assert tree[textures] is None


def test_a_written_archive_is_the_packers(tmp_path, mod_folder):
    quorvane.pack(tmp_path / "packed.pak", mod_folder, method="store")
    with quorvane.open(tmp_path / "packed.pak") as packed, \
            quorvane.open(tmp_path / "written.pak", "w", method="store") as writer:
        for entry in packed:
            if entry.is_dir():
                writer.mkdir(entry.name_bytes)
            else:
                writer.writestr(entry.name_bytes, packed.read(entry))
    assert (tmp_path / "written.pak").read_bytes() == (tmp_path / "packed.pak").read_bytes()


def test_an_exception_inside_with_leaves_the_old_archive(tmp_path):
    path = tmp_path / "w.pak"
    path.write_bytes(b"the old archive")
    with pytest.raises(RuntimeError):
        with quorvane.open(path, "w") as writer:
            writer.writestr("a.txt", b"new")
            raise RuntimeError("stop")
    assert path.read_bytes() == b"the old archive"
    assert sorted(os.listdir(tmp_path)) == ["w.pak"]
    writer = quorvane.open(path, "w")
    writer.writestr("a.txt", b"dropped unclosed")
    del writer
    assert path.read_bytes() == b"the old archive"
    assert sorted(os.listdir(tmp_path)) == ["w.pak"]


@pytest.mark.parametrize("call, error", [
    (lambda w: w.writestr("a.txt", b"again"), quorvane.WriteRefused),
    (lambda w: w.writestr("../up.txt", b"x"), quorvane.WriteRefused),
    (lambda w: w.writestr("empty.txt", b""), quorvane.WriteRefused),
    (lambda w: w.writestr("folder/", b"data"), ValueError),
    (lambda w: w.writestr(3, b"x"), TypeError),
    (lambda w: w.writestr("x.txt", 3), TypeError),
    (lambda w: w.write("/no/such/file"), FileNotFoundError),
])
def test_bad_writes_raise_and_the_writer_goes_on(tmp_path, call, error):
    with quorvane.open(tmp_path / "w.pak", "w") as writer:
        writer.writestr("a.txt", b"first")
        with pytest.raises(error):
            call(writer)
        writer.writestr("b.txt", b"second")
    with quorvane.open(tmp_path / "w.pak") as archive:
        assert archive.namelist() == ["a.txt", "b.txt"]


def test_a_closed_writer_takes_nothing(tmp_path):
    writer = quorvane.open(tmp_path / "w.pak", "w")
    writer.writestr("a.txt", b"x")
    writer.close()
    writer.close()  # again: nothing
    assert writer.closed
    for call in (lambda: writer.writestr("b.txt", b"y"), lambda: writer.mkdir("d"),
                 lambda: writer.write(tmp_path / "w.pak", "c")):
        with pytest.raises(ValueError):
            call()
