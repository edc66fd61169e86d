"""A 1 GiB entry streamed at flat memory: the archive is made without
holding the entry anywhere (a zlib stream of repeated blocks, or a stored
entry over a hole in a sparse file), and read in a child process whose
peak memory is measured."""
import os
import struct
import subprocess
import sys
import textwrap
import zlib

import pytest

from conftest import run

GIB = 1 << 30
MIB = 1 << 20


def directory_of_one_file(tmp_path, method_option):
    """The directory quorvane-pack writes for a folder holding one file, and
    where that file's sizes are in it (its last 8 bytes)."""
    folder = tmp_path / "one"
    folder.mkdir()
    (folder / "huge.bin").write_bytes(b"x")
    code, transcript = run("quorvane-pack", method_option, tmp_path / "one.pak", folder)
    assert code == 0, transcript
    data = (tmp_path / "one.pak").read_bytes()
    directory_offset = struct.unpack_from("<I", data, 1)[0]
    directory = bytearray(data[directory_offset:])
    assert struct.unpack_from("<I", directory, len(directory) - 12)[0] == 5  # after the header
    return directory


def zeros_stream():
    """A zlib stream of 1 GiB of zeros, made from one compressed MiB."""
    compressor = zlib.compressobj(1)
    zeros = bytes(MIB)
    first = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    # After a full flush nothing refers back: each further MiB is the same.
    again = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    adler = 1
    for _ in range(GIB // MIB):
        adler = zlib.adler32(zeros, adler)
    final_empty_block = b"\x01\x00\x00\xff\xff"
    return first + again * (GIB // MIB - 1) + final_empty_block + struct.pack(">I", adler)


def big_archive(tmp_path, method):
    path = tmp_path / "huge.pak"
    directory = directory_of_one_file(tmp_path, "--zlib" if method == "zlib" else "--store")
    with open(path, "wb") as f:
        if method == "zlib":
            stream = zeros_stream()
            data_size = len(stream)
            f.write(struct.pack("<BI", 1, 5 + data_size))
            f.write(stream)
        else:
            data_size = GIB
            f.write(struct.pack("<BI", 0, 5 + data_size))
            f.seek(5 + data_size)  # a hole: reads as zeros, takes no room
        struct.pack_into("<II", directory, len(directory) - 8, GIB, data_size)
        f.write(directory)
    return path


READER = textwrap.dedent("""
    import resource, sys
    import quorvane

    def peak():
        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024

    with quorvane.open(sys.argv[1]) as archive:
        entry = archive["huge.bin"]
        start = peak()
        buffer = bytearray(1 << 20)
        zeros = bytes(len(buffer))
        total = 0
        with archive.open(entry) as stream:
            while n := stream.readinto(buffer):
                assert buffer[:n] == zeros[:n], total
                total += n
        print(entry.size, total, peak() - start)
""")


@pytest.mark.parametrize("method", ["zlib", "store"])
def test_a_1_gib_entry_streams_at_flat_memory(tmp_path, method):
    archive = big_archive(tmp_path, method)
    done = subprocess.run([sys.executable, "-c", READER, str(archive)], capture_output=True,
                          text=True, env=os.environ)
    assert done.returncode == 0, done.stderr
    size, total, growth = map(int, done.stdout.split())
    assert size == GIB
    assert total == GIB
    assert growth < 64 * MIB, f"peak memory grew by {growth} bytes"
