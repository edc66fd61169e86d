#!/usr/bin/env bash
# bench/inflate_agreement.sh [--scale PERCENT] [--seed N]: runs a million
# damaged zlib streams (at 100 %) through the extractor's inflaters, whole
# and streamed, and compares each with zlib's one-call inflate; prints how
# many of each kind were tried and every disagreement. Takes a few minutes
# on two cores; exits 1 on a disagreement. Builds in build-bench/ (Release).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build-bench
"$repo/scripts/install-deps.sh" build
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target inflate_agreement -j 2 >/dev/null
"$build/bench/inflate_agreement" "$@"
