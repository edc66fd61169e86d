#!/usr/bin/env bash
# Builds the Windows programs and packs them, with a README.txt written for
# Windows users (docs/README-windows.txt), into
# dist/quorvane-VERSION-win64.zip: what a Windows user downloads. Every
# program the project installs goes in; each .exe runs on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

folder=build-release-win
scripts/build.sh "$folder" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quorvane-$version-win64

staging=$folder/staging
rm -rf "$staging"
cmake --install "$folder" --prefix "$staging" --strip >/dev/null
mkdir -p "$folder/$name"
rm -rf "${folder:?}/$name"/*
cp "$staging"/bin/*.exe "$folder/$name/"
# Windows line ends, so that Notepad shows it right.
sed 's/\r\?$/\r/' docs/README-windows.txt >"$folder/$name/README.txt"

mkdir -p dist
rm -f "dist/$name.zip"
(cd "$folder" && cmake -E tar cf "../dist/$name.zip" --format=zip "$name")
echo "dist/$name.zip:"
(cd "$folder" && find "$name" -type f | sort | sed 's/^/  /')
