"""What the module's tests share: the built programs, folders of files, and
archives made by the programs."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import quorvane

SOURCE_DIR = pathlib.Path(os.environ.get("QUORVANE_SOURCE_DIR",
                                         pathlib.Path(__file__).resolve().parents[2]))
BUILD_DIR = pathlib.Path(os.environ.get("QUORVANE_BUILD_DIR", SOURCE_DIR / "build")).resolve()
SAMPLES = SOURCE_DIR / "samples"

# Child Pythons find the module where this one found it, from any folder.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [os.path.dirname(os.path.dirname(os.path.abspath(quorvane.__file__)))] +
    [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])


def program(name):
    return str(BUILD_DIR / name)


def run(name, *args, cwd=None):
    """Runs a built program; its transcript and exit code."""
    done = subprocess.run([program(name), *map(os.fsencode, args)], cwd=cwd,
                          capture_output=True)
    return done.returncode, done.stdout


def files_below(folder):
    """Every file and folder below `folder`: relative name (bytes) to its
    bytes, or None for a folder."""
    tree = {}
    root = os.fsencode(folder)
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames:
            tree[os.path.relpath(os.path.join(dirpath, name), root)] = None
        for name in filenames:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                tree[os.path.relpath(path, root)] = f.read()
    return tree


def write_tree(folder, tree):
    """Makes the files of `tree` (relative bytes name to bytes) below `folder`."""
    root = os.fsencode(folder)
    for name, content in tree.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


# Contents of every kind the packer meets: text, noise deflate cannot
# shrink, an empty file, names that are not UTF-8.
MOD_TREE = {
    b"readme.txt": b"A mod for the tests.\n" * 40,
    b"data/items.csv": b"".join(b"unit,%d,grass,stone\n" % i for i in range(2000)),
    b"data/noise.bin": bytes((i * 7919 + (i >> 3) * 13) & 0xFF for i in range(70000)),
    b"textures/caf\xe9.raw": bytes(range(256)) * 50,
    b"scripts/\xff\xfe odd.lua": b"print('odd')\n",
}


@pytest.fixture
def mod_folder(tmp_path):
    folder = tmp_path / "mod"
    write_tree(folder, MOD_TREE)
    return folder


@pytest.fixture
def packed_mod(tmp_path, mod_folder):
    """The mod packed by quorvane-pack (zlib)."""
    archive = tmp_path / "mod.pak"
    code, transcript = run("quorvane-pack", archive, mod_folder)
    assert code == 0, transcript
    return archive


def markdown_examples(text):
    """(code, expected output or None) for each python block of a markdown
    text: the expected output is the text block right after it, if any."""
    blocks = re.findall(r"```(\w+)\n(.*?)```", text, re.S)
    found = []
    for i, (kind, code) in enumerate(blocks):
        if kind == "python":
            after = blocks[i + 1] if i + 1 < len(blocks) else None
            found.append((code, after[1] if after and after[0] == "text" else None))
    return found


def run_example(folder, code, expected):
    """Runs an example as written in `folder`, beside a copy of samples/, and
    compares its output with what the page shows."""
    shutil.copytree(SAMPLES, folder / "samples")
    done = subprocess.run([sys.executable, "-c", code], cwd=folder, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stderr
    if expected is not None:
        assert done.stdout == expected
