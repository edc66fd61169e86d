#!/usr/bin/env bash
# bench/inflate_speed.sh [--seconds S]: prints the MB/s of the extractor's
# inflaters, whole and streamed, next to ISA-L alone, libdeflate and zlib,
# on game-like entries of 4 KiB to 32 MiB. Builds in build-bench/ (Release).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
"$repo/scripts/install-deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target inflate_speed -j 2 >/dev/null
"$build/bench/inflate_speed" "$@"
