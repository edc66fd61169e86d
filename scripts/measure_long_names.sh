#!/usr/bin/env bash
# measure_long_names.sh [QUORVANE]: extracts archives whose names are long
# runs of separators ("/" N times, then "x") and prints the wall time of
# each run: one name of N = 100,000, 400,000 and 1,000,000 bytes, and 4 MB
# archives of such names (4 of 1,000,000, 40 of 100,000); then, for
# comparison, one name of 500,000 folders "a/". QUORVANE defaults to
# build/quorvane; give another build's executable to compare two versions.
# Needs a release build in build/ (scripts/build.sh build) for the archive
# maker. Not a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvane=$(realpath "${1:-build/quorvane}")
make_long_names=$(realpath build/make_long_names)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {
  local label=$1 count=$2 repeats=$3 unit=$4
  "$make_long_names" "$count" "$repeats" "$unit" "$work/long.pak"
  rm -rf "$work/long"
  local start end
  start=$(date +%s.%N)
  (cd "$work" && "$quorvane" long.pak >/dev/null) || true
  end=$(date +%s.%N)
  printf '%-46s archive %9d bytes: %7.2f s\n' "$label" "$(stat -c %s "$work/long.pak")" \
    "$(echo "$end - $start" | bc)"
  rm -rf "$work/long" "$work/long.pak"
}

measure "1 name, 100,000 slashes then x" 1 100000 /
measure "1 name, 400,000 slashes then x" 1 400000 /
measure "1 name, 1,000,000 slashes then x" 1 1000000 /
measure "4 names of 1,000,000 slashes then x" 4 1000000 /
measure "40 names of 100,000 slashes then x" 40 100000 /
measure "1 name, 500,000 folders a/ then x" 1 500000 a/
