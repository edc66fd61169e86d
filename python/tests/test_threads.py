"""One archive read from several Python threads at once."""
import threading

import quorvane
from conftest import MOD_TREE


def test_threads_reading_one_archive_each_get_every_entry(packed_mod):
    failures = []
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
                    if got != MOD_TREE[entry.name_bytes]:
                        failures.append((turn, entry.name))

        threads = [threading.Thread(target=read_all, args=(turn,)) for turn in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert failures == []
