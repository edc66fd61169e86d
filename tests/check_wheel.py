"""check_wheel.py WHEEL VERSION TAG SOURCE LIBRARY [CARRIED_PATTERN]: checks a
quorvane wheel as pip and the wheel format see it. Its file name, WHEEL's
tag and METADATA's name and version; a RECORD line for every file, with
its size and its sha256 (urlsafe base64, no padding), and no line for a
file it lacks; the licence and the notices in its .dist-info; and in the
package exactly the .py, .pyi and py.typed files of SOURCE's
python/quorvane/, byte for byte, the library LIBRARY, and other shared
objects only where their names match CARRIED_PATTERN (a regular
expression).
"""

import base64
import csv
import hashlib
import io
import os
import re
import sys
import zipfile


def fail(message):
    sys.exit("%s: %s" % (os.path.basename(sys.argv[1]), message))


def headers(text):
    found = {}
    for line in text.splitlines():
        key, _, value = line.partition(": ")
        found.setdefault(key, []).append(value)
    return found


def check_record(wheel, info):
    members = {m.filename for m in wheel.infolist() if not m.is_dir()}
    rows = list(csv.reader(io.StringIO(wheel.read(info + "/RECORD").decode("utf-8"))))
    named = [row[0] for row in rows]
    if len(named) != len(set(named)):
        fail("RECORD names a file twice")
    if set(named) != members:
        fail("RECORD names %s, the wheel holds %s" % (sorted(set(named) - members), sorted(members - set(named))))
    for name, digest, size in rows:
        if name == info + "/RECORD":
            if digest or size:
                fail("RECORD gives a hash for itself")
            continue
        data = wheel.read(name)
        expected = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
        if digest != expected or size != str(len(data)):
            fail("RECORD's line for %s is %s,%s; the file's is %s,%d" % (name, digest, size, expected, len(data)))


def check_package(wheel, source, library, carried):
    package = os.path.join(source, "python", "quorvane")
    expected = {}
    for folder, subfolders, files in os.walk(package):
        subfolders[:] = [d for d in subfolders if d != "__pycache__"]
        for file in files:
            if file.endswith((".py", ".pyi")) or file == "py.typed":
                path = os.path.join(folder, file)
                expected["quorvane/" + os.path.relpath(path, package).replace(os.sep, "/")] = path
    held = [m.filename for m in wheel.infolist() if m.filename.startswith("quorvane/")]
    for name, path in expected.items():
        if name not in held:
            fail("the package lacks " + name)
        with open(path, "rb") as source_file:
            if wheel.read(name) != source_file.read():
                fail(name + " is not the source's")
    if "quorvane/" + library not in held:
        fail("the package lacks its library " + library)
    for name in held:
        if name in expected or name == "quorvane/" + library:
            continue
        if not (carried and re.fullmatch(carried, name[len("quorvane/"):])):
            fail("the package holds " + name + ", which it should not")


def main():
    path, version, tag, source, library = sys.argv[1:6]
    carried = sys.argv[6] if len(sys.argv) > 6 else None
    if os.path.basename(path) != "quorvane-%s-%s.whl" % (version, tag):
        fail("the wheel's name should be quorvane-%s-%s.whl" % (version, tag))
    info = "quorvane-%s.dist-info" % version
    with zipfile.ZipFile(path) as wheel:
        wheel_fields = headers(wheel.read(info + "/WHEEL").decode("utf-8"))
        if wheel_fields.get("Tag") != [tag] or wheel_fields.get("Root-Is-Purelib") != ["false"]:
            fail("WHEEL says %s" % wheel_fields)
        metadata = headers(wheel.read(info + "/METADATA").decode("utf-8"))
        if metadata.get("Name") != ["quorvane"] or metadata.get("Version") != [version]:
            fail("METADATA names %s %s" % (metadata.get("Name"), metadata.get("Version")))
        for notice in ["LICENSE", "THIRD-PARTY-NOTICES.txt"]:
            with open(os.path.join(source, notice), "rb") as source_file:
                if wheel.read(info + "/" + notice) != source_file.read():
                    fail(notice + " is not the project's")
        check_record(wheel, info)
        check_package(wheel, source, library, carried)


if __name__ == "__main__":
    main()
