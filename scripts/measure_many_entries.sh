#!/usr/bin/env bash
# measure_many_entries.sh COUNT [QUORVANE]: extracts an archive of COUNT tiny
# files (stored and zlib) three times each into a fresh folder and prints
# the wall time and peak memory of every run. QUORVANE defaults to
# build/quorvane; give another build's executable to compare two versions.
# Needs a release build in build/ (scripts/build.sh build) for the archive
# maker, and GNU time (Debian package time). Not a test: the figures depend
# on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:?usage: measure_many_entries.sh COUNT [QUORVANE]}
quorvane=$(realpath "${2:-build/quorvane}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for method in store zlib; do
  build/make_many_entries "$count" "$method" "$work/many.pak"
  echo "$count entries, $method, archive $(stat -c %s "$work/many.pak") bytes"
  for run in 1 2 3; do
    rm -rf "$work/many"
    (cd "$work" && /usr/bin/time -f "  run $run: %e s wall, %U s user, %S s system, peak RSS %M KiB" \
      "$quorvane" many.pak >/dev/null)
  done
  rm -f "$work/many.pak"
done
rm -rf "$work/many"
