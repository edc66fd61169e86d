#!/usr/bin/env bash
# install_test.sh BUILD: installs the Linux build in BUILD into a scratch
# prefix and checks that exactly the programs, their manual pages, the
# licence and the notices, the library with its headers (C and C++), its
# pkg-config file and package, and
# the Python module where the build has it (which imports from there) are
# installed.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$1" --prefix "$scratch" >/dev/null
# The package's per-configuration file is named for the build's type.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt" | tr '[:upper:]' '[:lower:]')
listing=$(cd "$scratch" && find . -type f | LC_ALL=C sort)
expected="./bin/quorvane
./bin/quorvane-pack
./include/quorvane.h
./include/quorvane/archive.h
./include/quorvane/errors.h
./include/quorvane/export.h
./include/quorvane/extract_report.h
./include/quorvane/pack.h
./include/quorvane/quorvane.h
./lib/cmake/quorvane/quorvaneConfig.cmake
./lib/cmake/quorvane/quorvaneConfigVersion.cmake
./lib/cmake/quorvane/quorvaneTargets-$build_type.cmake
./lib/cmake/quorvane/quorvaneTargets.cmake
./lib/libquorvane.so.1.0
./lib/pkgconfig/quorvane.pc
./share/doc/quorvane/LICENSE
./share/doc/quorvane/THIRD-PARTY-NOTICES.txt
./share/man/man1/quorvane-pack.1
./share/man/man1/quorvane.1"
# quorvane-mount, where the build has it (libfuse3).
if [ -x "$1/quorvane-mount" ]; then
  expected+=$'\n'"./bin/quorvane-mount"$'\n'"./share/man/man1/quorvane-mount.1"
  expected=$(LC_ALL=C sort <<<"$expected")
fi
python_dir=$(sed -n 's/^QUORVANE_PYTHON_INSTALL_DIR:STRING=//p' "$1/CMakeCache.txt")
if [ -n "$python_dir" ] && [ -d "$1/python/quorvane" ]; then
  # The package's files, and the library beside them.
  for file in $(cd "$1/python/quorvane" && ls -- *.py py.typed libquorvane*); do
    expected+=$'\n'"./$python_dir/quorvane/$file"
  done
  expected=$(LC_ALL=C sort <<<"$expected")
fi
if [ "$listing" != "$expected" ]; then
  printf 'installed:\n%s\nexpected:\n%s\n' "$listing" "$expected"
  exit 1
fi
cmp -s "$scratch/share/doc/quorvane/LICENSE" "$(dirname "$0")/../LICENSE" ||
  { echo "the installed LICENSE is not the project's"; exit 1; }
if [ -n "$python_dir" ] && [ -d "$1/python/quorvane" ]; then
  python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$1/CMakeCache.txt")
  PYTHONPATH="$scratch/$python_dir" "$python" -c '
import sys, quorvane
assert quorvane.__file__.startswith(sys.argv[1]), quorvane.__file__
with quorvane.open(sys.argv[2]) as archive:
    assert archive.read("readme.txt").startswith(b"Sample archive")
' "$scratch" "$(dirname "$0")/../samples/sample-zlib.pak" || { echo "the installed module does not import"; exit 1; }
fi
