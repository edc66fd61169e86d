"""python_package_probe.py SAMPLE VERSION: run by a Python into which the
quorvane wheel was installed. Checks that the package is this Python's
(under sys.prefix), that its metadata has VERSION, and that the library it
carries loads on its own and reads readme.txt from the archive SAMPLE
through the C interface; then imports the package, whose __version__ is
VERSION, and reads SAMPLE through it."""

import ctypes
import importlib.metadata
import importlib.util
import os
import sys

sample, version = sys.argv[1:3]
package = importlib.util.find_spec("quorvane")  # found, not yet imported
assert package and package.submodule_search_locations, "quorvane is not installed"
folder = os.path.realpath(list(package.submodule_search_locations)[0])
assert folder.startswith(os.path.realpath(sys.prefix) + os.sep), folder + " is not this Python's"
assert importlib.metadata.version("quorvane") == version, importlib.metadata.version("quorvane")

library = ctypes.CDLL(os.path.join(folder, "libquorvane.so." + version.split(".")[0]))
library.quorvane_version.restype = ctypes.c_char_p
library.quorvane_last_message.restype = ctypes.c_char_p
archive = ctypes.c_void_p()
index = ctypes.c_size_t()
data = ctypes.POINTER(ctypes.c_uint8)()
size = ctypes.c_size_t()
assert library.quorvane_archive_open(os.fsencode(sample), 0, ctypes.byref(archive)) == 0, \
    library.quorvane_last_message()
assert library.quorvane_archive_find(archive, b"readme.txt", ctypes.c_size_t(10), ctypes.byref(index)) == 0
assert library.quorvane_archive_read(archive, index, ctypes.byref(data), ctypes.byref(size)) == 0
text = ctypes.string_at(data, size.value)
library.quorvane_free(data)
library.quorvane_archive_close(ctypes.byref(archive))
assert text.startswith(b"Sample archive of quorvane."), text


def release(text):
    """A version's numbers as PEP 440 compares them: 1.0 is 1.0.0."""
    numbers = [int(part) for part in text.split(".")]
    while numbers and numbers[-1] == 0:
        numbers.pop()
    return numbers


# The programs say MAJOR.MINOR, the library MAJOR.MINOR.PATCH.
assert release(library.quorvane_version().decode()) == release(version), library.quorvane_version()

# The package itself, from this venv, at the programs' version.
import quorvane  # noqa: E402  (the library is checked by hand first)

assert os.path.realpath(quorvane.__file__).startswith(folder), quorvane.__file__
assert quorvane.__version__ == version, quorvane.__version__
with quorvane.open(sample) as opened:
    assert opened.read("readme.txt") == text
print("%s: the package reads %s" % (sys.version.split()[0], os.path.basename(sample)))
