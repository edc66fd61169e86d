"""Prints where packages go under the prefix given, relative to it: the
first of the interpreter's own package folders under that prefix (not under
a deeper prefix such as /usr/local for /usr), else lib/pythonX.Y/site-packages."""
import os
import site
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
for folder in site.getsitepackages():
    relative = os.path.relpath(os.path.normpath(folder), prefix)
    if not relative.startswith("..") and relative.startswith("lib"):
        print(relative)
        break
else:
    vars = {"base": prefix, "platbase": prefix}
    print(os.path.relpath(sysconfig.get_path("platlib", "posix_prefix", vars), prefix))
