"""The package's types: mypy --strict takes it and a script that uses it as
a zipfile user would (a stream as io.TextIOWrapper's buffer among them),
and stubtest finds its annotations true to what runs."""
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

import quorvane



PACKAGE_DIR = pathlib.Path(quorvane.__file__).resolve().parent
ALLOWLIST = pathlib.Path(__file__).resolve().parents[1] / "stubtest-allowlist.txt"

SCRIPT = textwrap.dedent("""
    import io
    from typing import IO, List, Optional

    import quorvane

    def lines(path: str) -> List[str]:
        with quorvane.open(path) as archive:
            info: quorvane.Entry = archive.getinfo("readme.txt")
            with archive.open(info) as stream:
                buffer: IO[bytes] = stream
                return list(io.TextIOWrapper(stream, encoding="utf-8"))

    def first_damaged(data: bytes) -> Optional[str]:
        with quorvane.open(io.BytesIO(data)) as archive:
            report: quorvane.ExtractReport = archive.extractall("out")
            done: bool = all(r.outcome == quorvane.Outcome.DONE for r in report)
            return archive.testzip() if done else None

    def write(path: str) -> None:
        with quorvane.open(path, "w", level=9) as writer:
            writer.writestr("a.txt", b"x")
""")


needs_mypy = pytest.mark.skipif(
    __import__("importlib").util.find_spec("mypy") is None, reason="mypy is not installed")


def mypy(*args, cwd):
    env = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR.parent), MYPYPATH=str(PACKAGE_DIR.parent))
    return subprocess.run([sys.executable, "-m", "mypy", *args], cwd=cwd, env=env,
                          capture_output=True, text=True)


@needs_mypy
def test_mypy_strict_takes_the_package_and_a_script_using_it(tmp_path):
    (tmp_path / "script.py").write_text(SCRIPT)
    for target in (["-p", "quorvane"], ["script.py"]):
        done = mypy("--strict", "--cache-dir", str(tmp_path / "cache"), *target, cwd=tmp_path)
        assert done.returncode == 0, done.stdout + done.stderr


@needs_mypy
def test_mypy_strict_refuses_a_wrong_use(tmp_path):
    (tmp_path / "wrong.py").write_text("import quorvane\nquorvane.pack(1, 'folder')\n"
                                       "x: int = quorvane.open('a.pak').read('a')\n")
    done = mypy("--strict", "--cache-dir", str(tmp_path / "cache"), "wrong.py", cwd=tmp_path)
    assert done.returncode != 0
    assert done.stdout.count("error:") == 2, done.stdout


@needs_mypy
def test_stubtest_finds_the_annotations_true(tmp_path):
    done = mypy("--version", cwd=tmp_path)  # stubtest is mypy's
    assert done.returncode == 0
    env = dict(os.environ, PYTHONPATH=str(PACKAGE_DIR.parent), MYPYPATH=str(PACKAGE_DIR.parent))
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "quorvane", "--allowlist",
                           str(ALLOWLIST)], cwd=tmp_path, env=env, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stdout + done.stderr


def public_callables():
    """Every public class and function of the package, and the public
    methods and properties of its classes."""
    import inspect
    found = {"open": quorvane.open}
    for name in quorvane.__all__:
        thing = getattr(quorvane, name)
        found[name] = thing
        if inspect.isclass(thing) and not issubclass(thing, BaseException):
            for member, value in vars(thing).items():
                if not member.startswith("_") and (inspect.isfunction(value) or
                                                   isinstance(value, property)):
                    found[f"{name}.{member}"] = value
    return found


@pytest.mark.parametrize("name", sorted(public_callables()))
def test_every_public_class_and_function_says_what_it_does(name):
    assert (public_callables()[name].__doc__ or "").strip(), name
