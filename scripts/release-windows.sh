#!/usr/bin/env bash
# Builds the two Windows programs and the library, and nothing else, and
# packs them into
# dist/quorvane-VERSION-win64.zip: what a Windows user downloads (see
# scripts/make-release-zip.sh for what it holds); and beside it the Python
# module's wheel for Windows, dist/quorvane-VERSION-py3-none-win_amd64.whl
# (the pure-Python package with the same quorvane.dll), which a Windows
# user installs with pip, with no compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

folder=build-release-win
cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$folder" --target quorvane quorvane-pack quorvane_shared
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

mkdir -p dist
scripts/make-release-zip.sh "$folder" "dist/quorvane-$version-win64.zip"
python3 python/packaging/make_windows_wheel.py "$folder/quorvane.dll" dist
