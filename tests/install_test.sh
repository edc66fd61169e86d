#!/usr/bin/env bash
# install_test.sh BUILD: installs the Linux build in BUILD into a scratch
# prefix and checks that exactly the programs, their manual pages, the
# licence and the notices, and the library with its headers and package are
# installed.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$1" --prefix "$scratch" >/dev/null
listing=$(cd "$scratch" && find . -type f | LC_ALL=C sort)
expected='./bin/quorvane
./bin/quorvane-pack
./include/quorvane/archive.h
./include/quorvane/errors.h
./include/quorvane/extract_report.h
./include/quorvane/pack.h
./include/quorvane/quorvane.h
./lib/cmake/quorvane/quorvaneConfig.cmake
./lib/cmake/quorvane/quorvaneConfigVersion.cmake
./lib/cmake/quorvane/quorvaneTargets-release.cmake
./lib/cmake/quorvane/quorvaneTargets.cmake
./lib/libquorvane.so.1.0
./share/doc/quorvane/LICENSE
./share/doc/quorvane/THIRD-PARTY-NOTICES.txt
./share/man/man1/quorvane-pack.1
./share/man/man1/quorvane.1'
if [ "$listing" != "$expected" ]; then
  printf 'installed:\n%s\nexpected:\n%s\n' "$listing" "$expected"
  exit 1
fi
cmp -s "$scratch/share/doc/quorvane/LICENSE" "$(dirname "$0")/../LICENSE" ||
  { echo "the installed LICENSE is not the project's"; exit 1; }
