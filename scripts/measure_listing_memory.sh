#!/usr/bin/env bash
# measure_listing_memory.sh [QUORVANE] [MEGABYTES]: lists an archive of one
# entry whose name is MEGABYTES (default 50) million bytes of a control
# byte (0x01, which the JSON document escapes to six bytes), as a table
# (-l) and as JSON (-l --json), to a file, and prints the peak memory
# (maximum resident set size) of each run and the bound the JSON listing is
# held to: at most 1.5 times the table's peak and 16 MiB. QUORVANE defaults
# to build/quorvane; give another build's executable to compare two
# versions. Needs a release build in build/ (scripts/build.sh build) for
# the archive maker. Not a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
quorvane=$(realpath "${1:-build/quorvane}")
megabytes=${2:-50}
make_long_names=$(realpath build/make_long_names)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_long_names" 1 "$((megabytes * 1000000))" $'\x01' "$work/long.pak"

# Peak resident memory of `quorvane ARGS... long.pak > listing`, in KiB.
peak_kib() {
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/peak" "$quorvane" "$@" long.pak >"$work/listing")
  cat "$work/peak"
}

table=$(peak_kib -l)
table_bytes=$(stat -c %s "$work/listing")
json=$(peak_kib -l --json)
json_bytes=$(stat -c %s "$work/listing")
bound=$((table * 3 / 2 + 16 * 1024))
printf 'one name of %d MB of 0x01 bytes\n' "$megabytes"
printf '%-14s peak %8d KiB  output %10d bytes\n' "-l" "$table" "$table_bytes"
printf '%-14s peak %8d KiB  output %10d bytes\n' "-l --json" "$json" "$json_bytes"
printf 'bound for --json: 1.5 x %d KiB + 16 MiB = %d KiB: %s\n' "$table" "$bound" \
  "$([ "$json" -le "$bound" ] && echo within || echo EXCEEDED)"
