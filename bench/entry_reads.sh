#!/usr/bin/env bash
# bench/entry_reads.sh [MiB]: prints how fast core's entry reader reads a
# big compressed entry at random places: the first read at 900 MiB, one
# pass, then the median of 1,000 random 4 KiB reads (1 GiB by default).
# Builds in build-bench/ (Release); the entry is kept in bench/work/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
work=${QUORVANE_BENCH_WORK:-$repo/bench/work}
"$repo/scripts/install-deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target entry_reads -j 2 >/dev/null
mkdir -p "$work"
"$build/bench/entry_reads" "$work" "$@"
