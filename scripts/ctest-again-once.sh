#!/usr/bin/env bash
# scripts/ctest-again-once.sh BUILD [CTEST OPTIONS...]: runs the tests of
# BUILD, then runs once more only those that failed. Every test that failed
# on its first run is named under a heading of its own, and so is every one
# that needed its second run to pass, so that a path that fails now and then
# is seen rather than hidden. Exits 1 when a test fails on both runs.
set -euo pipefail
build=$1
shift
failed_log=$build/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
if ctest --test-dir "$build" --output-on-failure "$@"; then
  exit 0
fi
if [[ ! -s $failed_log ]]; then
  echo "ctest failed, but named no test that failed" >&2
  exit 1
fi
# The log holds one "NUMBER:NAME" line per failed test.
first=$(sed 's/^[0-9]*://' "$failed_log" | sort)
echo
echo "==== Tests that failed on their first run, run once more:"
sed 's/^/  /' <<<"$first"
echo
second_status=0
ctest --test-dir "$build" --output-on-failure --rerun-failed "$@" || second_status=$?
second=
if [[ $second_status -ne 0 ]]; then
  [[ -s $failed_log ]] && second=$(sed 's/^[0-9]*://' "$failed_log" | sort)
fi
needed=$(comm -23 <(printf '%s\n' "$first") <(printf '%s\n' "$second"))
echo
echo "==== Tests that needed their second run to pass:"
if [[ -n $needed ]]; then sed 's/^/  /' <<<"$needed"; else echo "  none"; fi
if [[ $second_status -ne 0 ]]; then
  echo "==== Tests that failed on both runs:"
  if [[ -n $second ]]; then sed 's/^/  /' <<<"$second"; else echo "  (ctest named none)"; fi
  exit 1
fi
