#!/usr/bin/env bash
# library_package_test.sh BUILD SOURCE: installs the build in BUILD into a
# scratch prefix, builds SOURCE/examples against the installed package as a
# modder's project would (a C++14 project: the package asks for C++17),
# and runs the example on a sample archive: its listing, and the one entry
# it extracts, byte for byte as quorvane extracts it. Then builds the C
# example (examples/c_tour.c) as strict C99 with the flags pkg-config gives
# and runs it (tests/c_tour_test.sh), and the C example of docs/library.md.
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source/examples" -B "$scratch/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_STANDARD=14 -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/example" >/dev/null
example="$scratch/example/list_and_extract"

listing=$("$example" "$source/samples/sample-zlib.pak")
expected='zlib archive, 6 entries
        29         37 readme.txt
         0          0 data/ (folder)
        67         72 data/items.csv
       113        105 scripts/intro.lua
      1024       1035 textures/stone.raw
         0          0 sounds/ambient/ (folder)'
if [ "$listing" != "$expected" ]; then
  printf 'listed:\n%s\nexpected:\n%s\n' "$listing" "$expected"
  exit 1
fi

extracted=$("$example" "$source/samples/sample-zlib.pak" scripts/intro.lua "$scratch/out")
expected="$listing
scripts/intro.lua: done"
if [ "$extracted" != "$expected" ]; then
  printf 'extracting said:\n%s\nexpected:\n%s\n' "$extracted" "$expected"
  exit 1
fi
mkdir "$scratch/program"
"$build/quorvane" -q -C "$scratch/program" "$source/samples/sample-zlib.pak" >/dev/null
cmp "$scratch/out/scripts/intro.lua" "$scratch/program/sample-zlib/scripts/intro.lua"
[ "$(cd "$scratch/out" && find . -type f)" = "./scripts/intro.lua" ] ||
  { echo "the example extracted more than the one entry"; exit 1; }

# An archive that is not one: the library's exception, not a crash.
if "$example" "$source/README.md" 2>"$scratch/error"; then
  echo "a file that is not an archive was listed"; exit 1
fi
grep -q "not Dolmrath PAK archive" "$scratch/error" ||
  { echo "unexpected error: $(cat "$scratch/error")"; exit 1; }

# The C interface from C, as a C project finds it: pkg-config's flags.
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
[ "$(pkg-config --modversion quorvane)" = 1.0 ] || { echo "pkg-config does not find quorvane 1.0"; exit 1; }
# shellcheck disable=SC2046  # the flags are words
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$scratch/c_tour" "$source/examples/c_tour.c" \
  $(pkg-config --cflags --libs quorvane)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir quorvane) \
  "$source/tests/c_tour_test.sh" "$source/samples/sample-zlib.pak" "$scratch/c_tour"

# The C example of docs/library.md, as written.
sed -n '/^## The C interface/,/^### /p' "$source/docs/library.md" | sed -n '/^```c$/,/^```$/p' |
  sed '1d;$d' >"$scratch/readme.c"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o "$scratch/readme" "$scratch/readme.c" \
  $(pkg-config --cflags --libs quorvane)
listed=$(LD_LIBRARY_PATH=$(pkg-config --variable=libdir quorvane) \
  "$scratch/readme" "$source/samples/sample-zlib.pak")
expected='        29 readme.txt
         0 data/
        67 data/items.csv
       113 scripts/intro.lua
      1024 textures/stone.raw
         0 sounds/ambient/'
if [ "$listed" != "$expected" ]; then
  printf "the C example of docs/library.md listed:\n%s\nexpected:\n%s\n" "$listed" "$expected"
  exit 1
fi
