"""The module and the programs agree both ways: what one packs the other
extracts to the same tree, and the module's extract and test give what
quorvane gives."""
import os
import shutil

import pytest

import quorvane
from conftest import MOD_TREE, files_below, run


def test_an_archive_packed_by_the_program_reads_back_as_the_folder(packed_mod):
    with quorvane.open(packed_mod) as archive:
        got = {e.name_bytes: archive.read(e) for e in archive if not e.is_dir()}
    assert got == MOD_TREE


def test_an_archive_packed_by_the_module_extracts_to_the_folder(tmp_path, mod_folder):
    report = quorvane.pack(tmp_path / "m.pak", mod_folder)
    assert report.complete
    work = tmp_path / "out"
    work.mkdir()
    shutil.copy(tmp_path / "m.pak", work / "m.pak")
    code, transcript = run("quorvane", "m.pak", cwd=work)
    assert code == 0, transcript
    assert files_below(work / "m") == files_below(mod_folder)
    assert quorvane.diff(tmp_path / "m.pak", mod_folder).same


@pytest.mark.parametrize("method", ["zlib", "store"])
def test_the_module_packs_as_the_program_does(tmp_path, mod_folder, method):
    quorvane.pack(tmp_path / "m.pak", mod_folder, method=method)
    code, transcript = run("quorvane-pack", f"--{method}", tmp_path / "p.pak", mod_folder)
    assert code == 0, transcript
    assert (tmp_path / "m.pak").read_bytes() == (tmp_path / "p.pak").read_bytes()


def test_extract_gives_the_programs_tree_and_words(tmp_path, packed_mod):
    with quorvane.open(packed_mod) as archive:
        report = archive.extractall(tmp_path / "by-module")
    assert report.complete
    work = tmp_path / "by-program"
    work.mkdir()
    shutil.copy(packed_mod, work / "mod.pak")
    code, transcript = run("quorvane", "mod.pak", cwd=work)
    assert files_below(tmp_path / "by-module") == files_below(work / "mod")
    lines = transcript.split(b"\r\n")
    for record in report:
        assert any(line.endswith(b"..." + record.text.encode()) and
                   os.fsencode(record.name) in line for line in lines), record


def test_extract_takes_the_programs_patterns_and_keep(tmp_path, packed_mod):
    with quorvane.open(packed_mod) as archive:
        report = archive.extractall(tmp_path / "out", include="data/", exclude="*.bin")
        assert [r.name for r in report] == ["data/", "data/items.csv"]
        report = archive.extractall(tmp_path / "out", include=["absent*"])
        assert report.unmatched_patterns == ["absent*"]
        (tmp_path / "out" / "data" / "items.csv").write_bytes(b"mine")
        report = archive.extractall(tmp_path / "out", include="data/items.csv", keep=True)
        assert [r.outcome for r in report] == ["exists"]
    assert (tmp_path / "out" / "data" / "items.csv").read_bytes() == b"mine"


def test_test_reports_every_entry(packed_mod):
    with quorvane.open(packed_mod) as archive:
        report = archive.test()
        assert [r.name for r in report] == archive.namelist()
        assert all(r.text == "ok" for r in report)
        assert report.complete


def test_diff_says_what_changed(tmp_path, packed_mod, mod_folder):
    (mod_folder / "readme.txt").write_bytes(b"changed")
    (mod_folder / "new.txt").write_bytes(b"new")
    report = quorvane.diff(packed_mod, mod_folder)
    changes = {row.name: row.change for row in report}
    assert changes["readme.txt"] == "changed"
    assert changes["new.txt"] == "added"
    assert changes["data/items.csv"] == "same"
    assert not report.same
