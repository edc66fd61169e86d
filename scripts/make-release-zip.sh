#!/usr/bin/env bash
# make-release-zip.sh BUILD ZIP: packs what the Windows build in the folder
# BUILD installs into ZIP, under a folder named after ZIP: the two .exe
# files, README.txt (docs/README-windows.txt), LICENSE.txt and
# THIRD-PARTY-NOTICES.txt, the text files with Windows line ends, so that
# Notepad shows them right; and in library/, the library for programs of
# any language: quorvane.dll, its C header quorvane.h, its import library
# for mingw (libquorvane.dll.a) and the list of what it shows, for MSVC's
# lib /def (quorvane.def). Nothing else goes in. Prints the listing.
set -euo pipefail
build=$(realpath "$1")
zip=$(realpath -m "$2")
cd "$(dirname "$0")/.."
name=$(basename "$zip" .zip)

staging=$build/staging
rm -rf "$staging"
cmake --install "$build" --prefix "$staging" --strip >/dev/null
docs=$staging/share/doc/quorvane
rm -rf "${build:?}/$name"
mkdir -p "$build/$name"
cp "$staging/bin/quorvane.exe" "$staging/bin/quorvane-pack.exe" "$build/$name/"
mkdir "$build/$name/library"
cp "$staging/bin/quorvane.dll" "$staging/include/quorvane.h" "$staging/lib/libquorvane.dll.a" \
  "$staging/lib/quorvane.def" "$build/$name/library/"
crlf() { sed 's/\r\?$/\r/' "$1" >"$2"; }
crlf docs/README-windows.txt "$build/$name/README.txt"
crlf "$docs/LICENSE" "$build/$name/LICENSE.txt"
crlf "$docs/THIRD-PARTY-NOTICES.txt" "$build/$name/THIRD-PARTY-NOTICES.txt"

rm -f "$zip"
(cd "$build" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip:"
(cd "$build" && find "$name" -type f | sort | sed 's/^/  /')
