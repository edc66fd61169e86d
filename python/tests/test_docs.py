"""docs/python.md's examples, run as written: each in a folder holding a
copy of samples/, its output compared with the text block after it."""
import pytest

from conftest import SOURCE_DIR, markdown_examples, run_example


def examples():
    """(code, expected output or None) for each python block of the page."""
    return markdown_examples((SOURCE_DIR / "docs" / "python.md").read_text(encoding="utf-8"))


def test_the_page_has_its_examples():
    assert len(examples()) >= 6


@pytest.mark.parametrize("code, expected", examples())
def test_an_example_runs_as_written(tmp_path, code, expected):
    run_example(tmp_path, code, expected)
