"""make_windows_wheel.py DLL FOLDER: writes the Windows wheel,
quorvane-VERSION-py3-none-win_amd64.whl, into FOLDER and prints its path.
It holds the pure-Python package and the cross-built quorvane.dll
(64-bit, with the compiler's runtime inside), which the package loads
through ctypes: installing it needs no compiler, and one wheel serves every
Python 3 for 64-bit Windows."""

import os
import sys

import quorvane_wheel

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[0])
    dll, folder = sys.argv[1:]
    files = quorvane_wheel.package_files(SOURCE_DIR) + [("quorvane/quorvane.dll", dll)]
    notices = [os.path.join(SOURCE_DIR, "LICENSE"), os.path.join(SOURCE_DIR, "THIRD-PARTY-NOTICES.txt")]
    os.makedirs(folder, exist_ok=True)
    name = quorvane_wheel.write_wheel(folder, quorvane_wheel.project_version(SOURCE_DIR), "win_amd64",
                                      "Microsoft :: Windows", files, notices)
    print(os.path.join(folder, name))


if __name__ == "__main__":
    main()
