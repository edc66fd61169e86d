#!/usr/bin/env bash
# c_tour_test.sh SAMPLE COMMAND...: runs examples/c_tour.c, built as
# COMMAND (with an emulator's words before it, for the Windows build), on
# the sample archive SAMPLE in a scratch folder, and checks what it says
# and what it made: the C interface end to end, as a C program calls it.
set -euo pipefail
sample=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
said=$("$@" "$sample" "$scratch" | tr -d '\r')
expected="quorvane 1.0.0
zlib archive, 6 entries
        29 readme.txt
         0 data/ (folder)
        67 data/items.csv
       113 scripts/intro.lua
      1024 textures/stone.raw
         0 sounds/ambient/ (folder)
readme.txt: Sample archive of quorvane.
extracting:
  readme.txt: done
  data/: directory. skip
  data/items.csv: done
  scripts/intro.lua: done
  textures/stone.raw: done
  sounds/ambient/: directory. skip
6 entries, 0 not whole
packing:
  data/ done
  data/items.csv done
  readme.txt done
  scripts/ done
  scripts/intro.lua done
  sounds/ done
  sounds/ambient/ done
  textures/ done
  textures/stone.raw done
  data/ unchanged
  data/items.csv unchanged
  readme.txt unchanged
  scripts/ unchanged
  scripts/intro.lua unchanged
  sounds/ unchanged
  sounds/ambient/ unchanged
  textures/ unchanged
  textures/stone.raw unchanged
the same: yes
written: 3 entries
  hello.txt: ok
  counted.txt: ok
  empty/: ok
readme.txt as an archive: not an archive"
if [ "$said" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$said") || true
  exit 1
fi
grep -q '^Sample archive of quorvane' "$scratch/out/readme.txt" ||
  { echo "readme.txt was not extracted whole"; exit 1; }
[ -d "$scratch/out/sounds/ambient" ] || { echo "the folder entry was not made"; exit 1; }
[ -s "$scratch/repacked.pak" ] && [ -s "$scratch/written.pak" ] ||
  { echo "an archive was not written"; exit 1; }
