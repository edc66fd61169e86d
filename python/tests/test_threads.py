"""One archive, and one stream, read from several Python threads at once;
each thread's exception is the test's (its future's result() raises it)."""
import collections
import concurrent.futures

import quorvane
from conftest import MOD_TREE


def run_in_threads(work, count):
    """Runs work(turn) for each turn on its own thread; what each gave, or
    the first exception a thread raised."""
    with concurrent.futures.ThreadPoolExecutor(count) as pool:
        futures = [pool.submit(work, turn) for turn in range(count)]
        return [future.result() for future in futures]


def test_threads_reading_one_archive_each_get_every_entry(packed_mod):
    with quorvane.open(packed_mod) as archive:
        files = [entry for entry in archive if not entry.is_dir()]

        def read_all(turn):
            for step in range(20):
                for entry in files[turn % len(files):] + files[:turn % len(files)]:
                    if (step + turn) % 2:
                        got = archive.read(entry)
                    else:
                        with archive.open(entry) as stream:
                            got = stream.read()
                    assert got == MOD_TREE[entry.name_bytes], (turn, entry.name)

        run_in_threads(read_all, 8)


def test_threads_sharing_one_stream_share_its_bytes(packed_mod):
    content = MOD_TREE[b"data/noise.bin"]
    with quorvane.open(packed_mod) as archive, archive.open("data/noise.bin") as stream:

        def read_pieces(turn):
            pieces = []
            while piece := (stream.read(100 + turn) if turn % 2 else stream.read1(333)):
                pieces.append(piece)
            return pieces

        pieces = [piece for got in run_in_threads(read_pieces, 6) for piece in got]
    # Every byte given once: no piece lost, doubled or damaged by a race.
    assert sum(map(len, pieces)) == len(content)
    assert collections.Counter(b"".join(pieces)) == collections.Counter(content)


def test_a_failing_thread_fails_the_run(packed_mod):
    def fails(turn):
        if turn == 3:
            raise AssertionError("thread 3")
        return turn

    try:
        run_in_threads(fails, 4)
    except AssertionError as error:
        assert str(error) == "thread 3"
    else:
        raise AssertionError("a thread's exception was lost")
