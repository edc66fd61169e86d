#!/usr/bin/env bash
# measure_memory_limits.sh [BUILD]: runs the memory-limit sweep, which
# extracts a mixed archive (small and big, stored and zlib entries) under
# every address-space limit from the lowest at which quorvane starts up to
# 64 MiB in 1 MiB steps, and prints the limits at which runs ended with the
# out-of-memory report. Every run must end, in full or with the report, with
# no temporary file left; the sweep fails otherwise. BUILD defaults to
# build/ (not a sanitizer build: the sanitizers reserve more address space
# than the limits allow).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0
output=$("$build/tests/e2e/quorvane_e2e_tests" --gtest_filter='MemoryLimitTest.*' 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
  grep -E "limits of" <<<"$output"
else
  echo "$output"
fi
exit "$status"
