"""Reading archives: entries, whole reads, streams, and the exceptions, each
against what the quorvane program does with the same archive."""
import errno
import io
import os
import shutil

import pytest

import quorvane
from conftest import MOD_TREE, SAMPLES, files_below, run


def extracted_by_program(archive, tmp_path):
    """What `quorvane` writes for the archive: name (bytes) to bytes."""
    work = tmp_path / "by-program"
    work.mkdir()
    shutil.copy(archive, work / "a.pak")
    run("quorvane", "a.pak", cwd=work)
    return {name: data for name, data in files_below(work / "a").items() if data is not None}


@pytest.mark.parametrize("sample", ["sample-store.pak", "sample-zlib.pak"])
def test_every_entry_reads_as_the_program_writes_it(sample, tmp_path):
    written = extracted_by_program(SAMPLES / sample, tmp_path)
    with quorvane.open(SAMPLES / sample) as archive:
        assert archive.method == sample[len("sample-"):-len(".pak")]
        files = [entry for entry in archive if not entry.is_dir()]
        assert {entry.name_bytes for entry in files} == set(written)
        for entry in files:
            assert archive.read(entry.name) == written[entry.name_bytes]
            assert archive.read(entry.name_bytes) == written[entry.name_bytes]
            with archive.open(entry.name) as stream:
                assert isinstance(stream, io.BufferedReader)
                assert stream.readable()
                assert stream.read() == written[entry.name_bytes]


def test_entries_carry_the_directory(packed_mod):
    with quorvane.open(packed_mod) as archive:
        files = {entry.name_bytes: entry for entry in archive if not entry.is_dir()}
        assert set(files) == set(MOD_TREE)
        for name, content in MOD_TREE.items():
            entry = files[name]
            assert entry.size == len(content)
            assert 0 < entry.packed_size
            assert entry.name == name.decode("utf-8", "surrogateescape")
            assert archive[entry.name] == entry == archive.getinfo(name)
        assert [e.name for e in archive] == archive.namelist()
        assert [e for e in archive if e.is_dir()]  # the folders are entries too
        with pytest.raises(quorvane.EntryNotFound):
            archive["absent"]
        with pytest.raises(KeyError):  # as zipfile's
            archive.read("absent")


def test_names_that_are_not_utf8_keep_their_bytes(packed_mod):
    with quorvane.open(packed_mod) as archive:
        entry = archive[b"textures/caf\xe9.raw"]
        assert entry.name == "textures/caf\udce9.raw"
        assert os.fsencode(entry.name) == entry.name_bytes
        assert archive.read(entry.name) == MOD_TREE[b"textures/caf\xe9.raw"]
        assert archive.read("scripts/\udcff\udcfe odd.lua") == b"print('odd')\n"
    with quorvane.open(packed_mod, names="cp1252") as archive:
        assert archive.read("textures/café.raw") == MOD_TREE[b"textures/caf\xe9.raw"]
        assert "scripts/ÿþ odd.lua" in archive.namelist()


@pytest.mark.parametrize("piece", [1, 7, 4096, 1 << 20])
def test_streams_in_any_pieces_give_the_whole_read(packed_mod, piece):
    with quorvane.open(packed_mod) as archive:
        for entry in archive:
            got = bytearray()
            with archive.open(entry) as stream:
                buffer = bytearray(piece)
                while n := stream.readinto(buffer):
                    got += buffer[:n]
                assert stream.tell() == len(got)
            assert bytes(got) == archive.read(entry)


def damaged_copy(archive, tmp_path, entry_name, damage):
    """A copy of `archive` with the middle of `entry_name`'s stream broken by
    `damage` (the packer writes the first entry's data right after the
    header)."""
    with quorvane.open(archive) as opened:
        first = next(e for e in opened if not e.is_dir())
        assert first.name_bytes == entry_name
        packed = first.packed_size
    data = bytearray(archive.read_bytes())
    for at in range(5 + packed // 2, 5 + packed // 2 + 64):
        data[at] = damage(data[at])
    damaged = tmp_path / "damaged.pak"
    damaged.write_bytes(bytes(data))
    return damaged


# Bytes changed, and bytes no stream can hold (the stream breaks there:
# fewer bytes).
DAMAGES = {"changed": lambda byte: byte ^ 0x55, "broken": lambda byte: 0xFF}


@pytest.mark.parametrize("damage", DAMAGES)
def test_damaged_data_raises_with_what_the_program_recovers(tmp_path, damage):
    folder = tmp_path / "one"
    content = b"".join(b"row %d of the table\n" % i for i in range(5000))
    (folder / "data").mkdir(parents=True)
    (folder / "data" / "table.txt").write_bytes(content)
    code, transcript = run("quorvane-pack", tmp_path / "one.pak", folder)
    assert code == 0, transcript
    damaged = damaged_copy(tmp_path / "one.pak", tmp_path, b"data/table.txt", DAMAGES[damage])
    written = extracted_by_program(damaged, tmp_path)[b"data/table.txt"]
    assert written != content
    if damage == "broken":
        assert len(written) < len(content)  # what was read is cut to what came
    with quorvane.open(damaged) as archive:
        with pytest.raises(quorvane.DamagedEntry) as raised:
            archive.read("data/table.txt")
        assert isinstance(raised.value, quorvane.Error)
        assert raised.value.recovered == written
        assert raised.value.recovered_size == len(written)
        assert raised.value.size == len(content)
        assert str(raised.value) == (f"data/table.txt: damaged data. {len(written)} of "
                                     f"{len(content)} bytes")
        streamed = bytearray()
        with pytest.raises(quorvane.DamagedEntry) as raised:
            with archive.open("data/table.txt") as stream:
                while piece := stream.read(1000):
                    streamed += piece
        assert bytes(streamed) == written
        assert raised.value.recovered == b""
        assert raised.value.recovered_size == len(written)


@pytest.mark.parametrize("content, reason, damaged_directory", [
    (b"", "shorter than a header: 0 of 5 bytes", False),
    (b"\x02\x05\x00\x00\x00\x00\x00\x00\x00", "a method byte of 2", False),
    (b"\x01\x64\x00\x00\x00", "the directory starts 95 bytes past the end of the file", False),
    (b"\x00\x05\x00\x00\x00\x01\x00\x00\x00\x09\x00\x00",
     "cut short: the directory ends at least 13 bytes past the end of the file", True),
])
def test_files_that_are_no_archive_raise_with_the_tests_reason(tmp_path, content, reason,
                                                               damaged_directory):
    path = tmp_path / "x.pak"
    path.write_bytes(content)
    with pytest.raises(quorvane.NotAnArchive) as raised:
        quorvane.open(path)
    assert isinstance(raised.value, quorvane.Error)
    assert raised.value.reason == reason
    assert raised.value.damaged_directory == damaged_directory
    code, transcript = run("quorvane", "-t", "x.pak", cwd=tmp_path)
    assert f"({reason})".encode() in transcript


def test_files_that_cannot_be_opened_raise_file_error(tmp_path):
    with pytest.raises(quorvane.FileError) as raised:
        quorvane.open(tmp_path / "absent.pak")
    assert isinstance(raised.value, OSError)
    with pytest.raises(quorvane.NotAnArchive) as raised:
        quorvane.open(tmp_path)
    assert raised.value.reason == "not a file"
    # zipfile raises IsADirectoryError there.
    assert isinstance(raised.value, IsADirectoryError)
    assert raised.value.errno == errno.EISDIR and raised.value.filename == tmp_path


def test_a_closed_archive_reads_no_more_but_its_open_streams_do(packed_mod):
    with quorvane.open(packed_mod) as archive:
        stream = archive.open("readme.txt")
    with pytest.raises(ValueError):
        archive.read("readme.txt")
    assert stream.read() == MOD_TREE[b"readme.txt"]
    stream.close()
    with pytest.raises(ValueError):
        stream.read()
