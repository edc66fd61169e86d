"""The README's Python examples, run as written: each in a folder holding a
copy of samples/, its output compared with the text block after it."""
import pytest

from conftest import SOURCE_DIR, markdown_examples, run_example

SECTION = "## Scripting with Python"


def examples():
    """(code, expected output or None) for each python block of the section."""
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index(SECTION):]
    section = section[:section.index("\n## ", len(SECTION))]
    return markdown_examples(section)


def test_the_section_has_its_examples():
    assert len(examples()) >= 1


@pytest.mark.parametrize("code, expected", examples())
def test_an_example_runs_as_written(tmp_path, code, expected):
    run_example(tmp_path, code, expected)
