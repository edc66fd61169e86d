"""The README's Python examples, run as written: each in a folder holding a
copy of samples/, its output compared with the text block after it."""
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SAMPLES, SOURCE_DIR

SECTION = "## Scripting with Python"


def examples():
    """(code, expected output or None) for each python block of the section."""
    readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index(SECTION):]
    section = section[:section.index("\n## ", len(SECTION))]
    blocks = re.findall(r"```(\w+)\n(.*?)```", section, re.S)
    found = []
    for i, (kind, text) in enumerate(blocks):
        if kind == "python":
            after = blocks[i + 1] if i + 1 < len(blocks) else None
            found.append((text, after[1] if after and after[0] == "text" else None))
    return found


def test_the_section_has_its_examples():
    assert len(examples()) >= 1


@pytest.mark.parametrize("code, expected", examples())
def test_an_example_runs_as_written(tmp_path, code, expected):
    shutil.copytree(SAMPLES, tmp_path / "samples")
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    if expected is not None:
        assert done.stdout == expected
