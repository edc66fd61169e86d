"""Ctrl-C (SIGINT) during a long extractall, test or pack: the run stops
after the entry being done, KeyboardInterrupt is raised once the library
has returned, and no temporary file stays. The interrupted Python sends the
signal to itself from a thread once it sees the run under way."""
import os
import subprocess
import sys
import textwrap

import pytest

import quorvane

COUNT = 20000

CHILD = textwrap.dedent("""
    import io, os, signal, sys, threading, time
    import quorvane

    kind, archive, out = sys.argv[1:4]

    def interrupt_when(started):
        def watch():
            while not started():
                time.sleep(0.002)
            os.kill(os.getpid(), signal.SIGINT)
        threading.Thread(target=watch, daemon=True).start()

    class CountingFile(io.BytesIO):
        reads = 0
        def read(self, count=-1):
            CountingFile.reads += 1
            return super().read(count)

    try:
        if kind == "extractall":
            os.mkdir(out)
            files = os.path.join(out, "files")
            interrupt_when(lambda: os.path.isdir(files) and len(os.listdir(files)) > 100)
            quorvane.open(archive).extractall(out)
        elif kind == "test":
            with open(archive, "rb") as f:
                source = CountingFile(f.read())
            with quorvane.open(source) as opened:
                opening = CountingFile.reads  # then the entries' reads
                interrupt_when(lambda: CountingFile.reads > opening)
                opened.test()
        else:
            parent = os.path.dirname(out)
            before = len(os.listdir(parent))
            interrupt_when(lambda: len(os.listdir(parent)) > before)
            quorvane.pack(out, archive)
        print("finished")
    except KeyboardInterrupt:
        print("interrupted")
""")


@pytest.fixture(scope="module")
def many_files(tmp_path_factory):
    """An archive of many small files, and the folder it extracts to."""
    work = tmp_path_factory.mktemp("many")
    path = work / "many.pak"
    with quorvane.open(path, "w") as writer:
        for i in range(COUNT):
            writer.writestr(f"files/{i:05}.txt", b"line %d of a small file\n" % i * 20)
    with quorvane.open(path) as archive:
        assert archive.extractall(work / "tree").complete
    return path, work / "tree"


def interrupted(kind, archive, out):
    done = subprocess.run([sys.executable, "-c", CHILD, kind, str(archive), str(out)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


def test_ctrl_c_stops_extractall_between_entries(many_files, tmp_path):
    archive, _ = many_files
    out = tmp_path / "out"
    assert interrupted("extractall", archive, out) == "interrupted"
    made = sorted(os.listdir(out / "files"))
    assert 100 <= len(made) < COUNT
    # Every file there is whole, and nothing else is.
    assert made == [f"{i:05}.txt" for i in range(len(made))]
    for name in made:
        i = int(name[:5])
        assert (out / "files" / name).read_bytes() == b"line %d of a small file\n" % i * 20


def test_ctrl_c_stops_test(many_files):
    archive, _ = many_files
    assert interrupted("test", archive, None) == "interrupted"


def test_ctrl_c_stops_pack_and_leaves_nothing(many_files, tmp_path):
    _, tree = many_files
    out = tmp_path / "packed.pak"
    assert interrupted("pack", tree, out) == "interrupted"
    assert os.listdir(tmp_path) == []


def test_an_uninterrupted_run_finishes(tmp_path, packed_mod):
    # The handler is the program's again after a run: Ctrl-C then raises
    # where Python is.
    import signal
    before = signal.getsignal(signal.SIGINT)
    with quorvane.open(packed_mod) as archive:
        archive.extractall(tmp_path / "out")
        archive.test()
    quorvane.pack(tmp_path / "again.pak", tmp_path / "out")
    assert signal.getsignal(signal.SIGINT) is before
