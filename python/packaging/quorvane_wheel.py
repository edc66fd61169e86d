"""Writes the quorvane wheel: the pure-Python package and the C library
beside it, with the metadata pip reads (METADATA, WHEEL, RECORD).

Standard library only, so that the build backend and the Windows release
script use it on any Python 3 with no download. The module calls the
library through ctypes and has no compiled part of its own: one wheel
serves every Python 3 of a platform, and its tag says so
(py3-none-PLATFORM).
"""

import base64
import hashlib
import os
import re
import zipfile

NAME = "quorvane"
SUMMARY = "Read, extract, pack and compare the PAK archives of the game Dolmrath"
REQUIRES_PYTHON = ">=3.9"

# A zip entry's time: fixed, so that the same files make the same wheel.
_ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def project_version(source_dir):
    """The version CMakeLists.txt's project() declares: the programs' --version."""
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
        found = re.search(r"^project\(quorvane VERSION ([0-9.]+)", cmake_lists.read(), re.M)
    if not found:
        raise RuntimeError("CMakeLists.txt declares no project(quorvane VERSION ...)")
    return found.group(1)


def package_files(source_dir):
    """(name in the wheel, path) of each file of the pure-Python package:
    whatever .py and .pyi files python/quorvane/ holds, and py.typed."""
    package_dir = os.path.join(source_dir, "python", NAME)
    found = []
    for folder, subfolders, files in os.walk(package_dir):
        subfolders[:] = sorted(d for d in subfolders if d != "__pycache__")
        for file in sorted(files):
            if file.endswith((".py", ".pyi")) or file == "py.typed":
                path = os.path.join(folder, file)
                found.append((NAME + "/" + os.path.relpath(path, package_dir).replace(os.sep, "/"), path))
    if not any(name == NAME + "/__init__.py" for name, _ in found):
        raise RuntimeError(package_dir + " holds no __init__.py")
    return found


def dist_info_dir(version):
    return "%s-%s.dist-info" % (NAME, version)


def metadata_text(version, platform_name):
    return "".join(
        "%s: %s\n" % field
        for field in [
            ("Metadata-Version", "2.1"),
            ("Name", NAME),
            ("Version", version),
            ("Summary", SUMMARY),
            ("License", "MIT"),
            ("Requires-Python", REQUIRES_PYTHON),
            ("Classifier", "License :: OSI Approved :: MIT License"),
            ("Classifier", "Programming Language :: Python :: 3"),
            ("Classifier", "Operating System :: " + platform_name),
            ("Classifier", "Typing :: Typed"),
        ]
    )


def wheel_text(tag):
    return "Wheel-Version: 1.0\nGenerator: quorvane_wheel\nRoot-Is-Purelib: false\nTag: %s\n" % tag


def write_metadata(directory, version, platform_name):
    """The .dist-info folder alone, for pip's prepare_metadata hook."""
    folder = os.path.join(directory, dist_info_dir(version))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w", encoding="utf-8", newline="\n") as out:
        out.write(metadata_text(version, platform_name))
    return dist_info_dir(version)


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def write_wheel(directory, version, platform_tag, platform_name, files, notices):
    """Writes DIRECTORY/quorvane-VERSION-py3-none-PLATFORM_TAG.whl holding
    FILES ((name in the wheel, path) pairs) and, in its .dist-info, the
    NOTICES files (licences). Returns the wheel's file name."""
    tag = "py3-none-" + platform_tag
    wheel_name = "%s-%s-%s.whl" % (NAME, version, tag)
    info = dist_info_dir(version)
    contents = [(name, _read(path)) for name, path in files]
    contents += [(info + "/" + os.path.basename(path), _read(path)) for path in notices]
    contents += [
        (info + "/METADATA", metadata_text(version, platform_name).encode("utf-8")),
        (info + "/WHEEL", wheel_text(tag).encode("utf-8")),
    ]
    record = "".join(_record_line(name, data) for name, data in contents) + info + "/RECORD,,\n"
    contents.append((info + "/RECORD", record.encode("utf-8")))

    path = os.path.join(directory, wheel_name)
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in contents:
            entry = zipfile.ZipInfo(name, _ZIP_TIME)
            entry.compress_type = zipfile.ZIP_DEFLATED
            # rwx for the libraries, rw for the rest; a regular file.
            mode = 0o755 if name.endswith((".so", ".dll")) or ".so." in name else 0o644
            entry.external_attr = (0o100000 | mode) << 16
            wheel.writestr(entry, data)
    os.replace(path + ".part", path)
    return wheel_name


def _read(path):
    with open(path, "rb") as source:
        return source.read()
