#!/usr/bin/env bash
# release_zip_test.sh BUILD: makes the release zip from the Windows build in
# BUILD (scripts/make-release-zip.sh) and checks what a user unpacks: the
# two programs, README.txt, the licence and the notices, the library's DLL,
# header, import library and export list, nothing else; the text files
# with Windows line ends; the DLL needing no DLL of the compiler's.
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/make-release-zip.sh" "$1" "$scratch/quorvane-test-win64.zip" >/dev/null

listing=$(cmake -E tar tf "$scratch/quorvane-test-win64.zip" | sed 's|/$||' | LC_ALL=C sort)
expected='quorvane-test-win64
quorvane-test-win64/LICENSE.txt
quorvane-test-win64/README.txt
quorvane-test-win64/THIRD-PARTY-NOTICES.txt
quorvane-test-win64/library
quorvane-test-win64/library/libquorvane.dll.a
quorvane-test-win64/library/quorvane.def
quorvane-test-win64/library/quorvane.dll
quorvane-test-win64/library/quorvane.h
quorvane-test-win64/quorvane-pack.exe
quorvane-test-win64/quorvane.exe'
if [ "$listing" != "$expected" ]; then
  printf 'the zip holds:\n%s\nexpected:\n%s\n' "$listing" "$expected"
  exit 1
fi

cd "$scratch"
cmake -E tar xf quorvane-test-win64.zip
folder=quorvane-test-win64
grep -q '^Copyright (c) 2026 the quorvane developers' "$folder/LICENSE.txt" ||
  { echo "LICENSE.txt is not the project's licence"; exit 1; }
for library in zlib libdeflate ISA-L 'mingw-w64 runtime' winpthreads; do
  grep -q "^$library"$'\r'"\$" "$folder/THIRD-PARTY-NOTICES.txt" ||
    { echo "THIRD-PARTY-NOTICES.txt has no section for $library"; exit 1; }
done
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  if grep -q $'[^\r]$' "$folder/$text"; then
    echo "$text has lines without Windows line ends"
    exit 1
  fi
done
cmp "$folder/library/quorvane.h" "$source_dir/include/quorvane.h" ||
  { echo "library/quorvane.h is not the library's header"; exit 1; }
grep -q '^ *quorvane_archive_open\b' "$folder/library/quorvane.def" ||
  { echo "quorvane.def does not list the C interface"; exit 1; }
# An MSVC program or .NET loads the DLL alone: the compiler's runtime is
# inside it, and it needs only Windows' own DLLs.
imports=$(x86_64-w64-mingw32-objdump -p "$folder/library/quorvane.dll" | sed -n 's/^\s*DLL Name: //p')
if grep -viE '^(KERNEL32|msvcrt|ucrtbase|api-ms-win-.*|ADVAPI32|USER32|SHELL32|WS2_32)\.dll$' <<<"$imports"; then
  echo "quorvane.dll needs the DLLs above"
  exit 1
fi
