"""An entry opened as a buffered binary file object: lines, seeking,
names, and use as io.TextIOWrapper's buffer."""
import io

import pytest

import quorvane
from conftest import MOD_TREE


def test_a_stream_is_a_buffered_reader_named_for_its_entry(packed_mod):
    with quorvane.open(packed_mod) as archive, archive.open("readme.txt") as stream:
        assert isinstance(stream, io.BufferedReader)
        assert stream.name == "readme.txt"
        assert stream.readable() and stream.seekable() and not stream.writable()
        assert stream.entry is archive.getinfo("readme.txt")


@pytest.mark.parametrize("name", [b"data/items.csv", b"readme.txt", b"data/noise.bin"])
def test_lines_are_the_entrys_lines(packed_mod, name):
    with quorvane.open(packed_mod) as archive:
        with archive.open(name) as stream:
            assert list(stream) == io.BytesIO(MOD_TREE[name]).readlines()
        with archive.open(name) as stream:
            assert stream.readlines() == io.BytesIO(MOD_TREE[name]).readlines()
        with archive.open(name) as stream:
            text = io.TextIOWrapper(stream, encoding="latin-1", newline="")
            assert text.read() == MOD_TREE[name].decode("latin-1")


# (whence, offset from the place, expected place) after reading 1000 bytes.
SEEKS = [
    (io.SEEK_SET, 5000, 5000),
    (io.SEEK_SET, 10, 10),  # backward: the stream starts over
    (io.SEEK_SET, 0, 0),
    (io.SEEK_CUR, 100, 1100),
    (io.SEEK_CUR, -900, 100),
    (io.SEEK_END, -10, len(MOD_TREE[b"data/noise.bin"]) - 10),
    (io.SEEK_END, 0, len(MOD_TREE[b"data/noise.bin"])),
    (io.SEEK_END, 50, len(MOD_TREE[b"data/noise.bin"])),  # stops at the end
]


@pytest.mark.parametrize("whence, offset, place", SEEKS)
@pytest.mark.parametrize("method", ["zlib", "store"])
def test_seek_goes_anywhere_in_the_entry(tmp_path, mod_folder, method, whence, offset, place):
    content = MOD_TREE[b"data/noise.bin"]
    quorvane.pack(tmp_path / "m.pak", mod_folder, method=method)
    with quorvane.open(tmp_path / "m.pak") as archive:
        with archive.open("data/noise.bin") as stream:
            assert stream.read(1000) == content[:1000]
            assert stream.seek(offset, whence) == place
            assert stream.tell() == place
            assert stream.read(300) == content[place:place + 300]
            assert stream.tell() == min(place + 300, len(content))


def test_seeking_before_the_start_is_refused(packed_mod):
    with quorvane.open(packed_mod) as archive, archive.open("readme.txt") as stream:
        with pytest.raises((ValueError, OSError)):
            stream.seek(-1)
        with pytest.raises((ValueError, OSError)):
            stream.seek(0, 7)


def test_a_stream_outlives_its_archive_and_seeks_back(packed_mod):
    with quorvane.open(packed_mod) as archive:
        stream = archive.open("data/items.csv")
    assert stream.readline() == b"unit,0,grass,stone\n"
    stream.seek(0)
    assert stream.read() == MOD_TREE[b"data/items.csv"]
    stream.close()
    for call in (stream.read, stream.readline, lambda: stream.seek(0)):
        with pytest.raises(ValueError):
            call()
