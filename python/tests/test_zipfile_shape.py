"""zipfile's names where they apply: each habit works as in zipfile or
fails loudly, never doing nothing."""
import os
import subprocess
import sys

import pytest

import quorvane
from conftest import MOD_TREE, files_below, run


@pytest.fixture
def odd_names(tmp_path):
    """An archive with a folder entry, and a name with a pattern's brackets."""
    path = tmp_path / "odd.pak"
    with quorvane.open(path, "w") as writer:
        writer.writestr("a[b].txt", b"a name like a pattern")
        writer.writestr("a.txt", b"plain")
        writer.mkdir("maps")
        writer.writestr("maps/one.map", b"map one")
    return path


def test_the_directory_answers_to_zipfiles_names(packed_mod):
    with quorvane.open(packed_mod) as archive:
        infos = archive.infolist()
        assert [info.filename for info in infos] == archive.namelist()
        assert len(archive) == len(infos)
        files = [info for info in infos if not info.is_dir()]
        assert {info.name_bytes: info.file_size for info in files} == {
            name: len(content) for name, content in MOD_TREE.items()}
        assert all(0 < info.compress_size == info.packed_size for info in files)
        assert [info.name for info in infos if info.is_dir()]  # folders end in "/"
        assert all(info.name.endswith("/") for info in infos if info.is_dir())
        assert archive.getinfo("readme.txt") is archive["readme.txt"]
        assert "readme.txt" in archive and b"readme.txt" in archive
        assert infos[0] in archive and "absent" not in archive and 3 not in archive


@pytest.mark.parametrize("call", [
    lambda archive: archive.getinfo("absent"),
    lambda archive: archive["absent"],
    lambda archive: archive.read("absent"),
    lambda archive: archive.open("absent"),
    lambda archive: archive.extract("absent"),
    lambda archive: archive.extractall(members=["readme.txt", "absent"]),
])
def test_a_missing_entry_is_a_key_error(packed_mod, tmp_path, call):
    with quorvane.open(packed_mod) as archive:
        with pytest.raises(KeyError) as raised:
            call(archive)
    assert isinstance(raised.value, quorvane.EntryNotFound)
    assert not (tmp_path / "readme.txt").exists()


def test_repr_names_the_file(packed_mod):
    archive = quorvane.open(packed_mod)
    assert repr(archive) == f"<quorvane.Archive filename={str(packed_mod)!r} mode='r'>"
    assert "readme.txt" in repr(archive.getinfo("readme.txt"))
    with archive.open("readme.txt") as stream:
        assert "readme.txt" in repr(stream)
    archive.close()
    assert repr(archive) == "<quorvane.Archive [closed]>"


def test_extract_writes_one_entry_and_gives_its_path(odd_names, tmp_path):
    out = tmp_path / "out"
    with quorvane.open(odd_names) as archive:
        written = archive.extract("a[b].txt", out)
        assert written == str(out / "a[b].txt")
        assert files_below(out) == {b"a[b].txt": b"a name like a pattern"}
        # The folder entry alone, not what is below it.
        assert archive.extract(archive.getinfo("maps/"), out) == str(out / "maps")
        assert files_below(out / "maps") == {}
        assert archive.extract("maps/one.map", str(out)) == str(out / "maps" / "one.map")
    assert (out / "maps" / "one.map").read_bytes() == b"map one"
    assert not (out / "a.txt").exists()


def test_extract_without_a_folder_writes_to_the_working_folder(odd_names, tmp_path,
                                                              monkeypatch):
    monkeypatch.chdir(tmp_path)
    with quorvane.open(odd_names) as archive:
        assert archive.extract("a.txt") == str(tmp_path / "a.txt")
    assert (tmp_path / "a.txt").read_bytes() == b"plain"


def test_extract_fails_loudly(tmp_path):
    path = tmp_path / "x.pak"
    with quorvane.open(path, "w") as writer:
        writer.writestr("data/file.txt", b"content")
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "data").write_bytes(b"a file where the folder goes")
    with quorvane.open(path) as archive:
        with pytest.raises(quorvane.FileError) as raised:
            archive.extract("data/file.txt", tmp_path / "out")
    assert isinstance(raised.value, OSError)


@pytest.mark.parametrize("members, expected", [
    (None, {b"a[b].txt", b"a.txt", b"maps", b"maps/one.map"}),
    (["a.txt", "maps/one.map"], {b"a.txt", b"maps", b"maps/one.map"}),
    ([b"a[b].txt"], {b"a[b].txt"}),
    ([], set()),
])
def test_extractall_takes_zipfiles_members(odd_names, tmp_path, members, expected):
    with quorvane.open(odd_names) as archive:
        if members is not None:
            members = [archive.getinfo(name) if i % 2 else name for i, name in enumerate(members)]
        report = archive.extractall(tmp_path / "out", members)
    assert set(files_below(tmp_path / "out")) == expected
    assert report.complete


def test_extractall_without_a_folder_writes_to_the_working_folder(odd_names, tmp_path,
                                                                 monkeypatch):
    monkeypatch.chdir(tmp_path)
    with quorvane.open(odd_names) as archive:
        archive.extractall(members=["a.txt"])
    assert (tmp_path / "a.txt").read_bytes() == b"plain"


def test_testzip_names_the_first_damaged_entry(tmp_path, packed_mod):
    with quorvane.open(packed_mod) as archive:
        assert archive.testzip() is None
        first = next(e for e in archive if not e.is_dir())
    data = bytearray(packed_mod.read_bytes())
    for at in range(5 + first.packed_size // 2, 5 + first.packed_size // 2 + 64):
        data[at] = 0xFF
    damaged = tmp_path / "damaged.pak"
    damaged.write_bytes(bytes(data))
    with quorvane.open(damaged) as archive:
        assert archive.testzip() == first.name
        assert [r.outcome for r in archive.test() if r.outcome not in ("done", "folder")] == [
            "damaged"]


def test_pack_and_diff_take_the_archive_first(tmp_path, mod_folder):
    report = quorvane.pack(tmp_path / "m.pak", mod_folder)
    assert report.complete and len(report) == len(list(report))
    assert quorvane.diff(tmp_path / "m.pak", mod_folder).same
    with pytest.raises(quorvane.FileError):  # the folder where the archive goes
        quorvane.pack(mod_folder, tmp_path / "m.pak")


def test_import_star_hides_no_built_in():
    code = ("import builtins\nfrom quorvane import *\n"
            "assert open is builtins.open\n"
            "hidden = [name for name in dir() if hasattr(builtins, name) and "
            "name not in ('__name__', '__doc__', '__package__', '__loader__', '__spec__', "
            "'__builtins__', '__annotations__', 'builtins')]\n"
            "assert not hidden, hidden\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def test_outcomes_are_enums_that_compare_as_their_words(packed_mod, tmp_path):
    with quorvane.open(packed_mod) as archive:
        report = archive.extractall(tmp_path / "out")
    outcomes = {record.outcome for record in report}
    assert outcomes == {quorvane.Outcome.DONE, quorvane.Outcome.FOLDER}
    assert quorvane.Outcome.DONE == "done" and str(quorvane.Outcome.DONE) == "done"
    assert quorvane.PackOutcome("left out") is quorvane.PackOutcome.LEFT_OUT
    assert quorvane.Change.ADDED == "added"


def test_the_version_is_the_librarys_and_the_programs():
    code, transcript = run("quorvane", "--version")
    shown = transcript.split()[1].decode()  # "quorvane 1.0"
    assert quorvane.__version__ == shown
