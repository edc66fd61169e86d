#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang, ASan and UBSan
# in build-fuzz/ and fuzzes for SECONDS in all (default 60): three quarters
# on the whole extraction, a quarter on the directory reader. New inputs
# collect in build-fuzz/corpus/TARGET, starting from the seed corpus, the
# regression cases in fuzz/regressions and the samples. An input that finds
# a fault is left in build-fuzz/findings/ and the script fails: copy it into
# fuzz/regressions/ once the fault is fixed, so the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ scripts/build.sh build-fuzz \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_FUZZ=ON -DQUORVANE_TESTS=OFF

mkdir -p build-fuzz/findings
run_fuzzer() {
  local target=$1 time=$2
  local corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "Fuzzing $target for $time s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/${target}_fuzzer" "$corpus" build-fuzz/fuzz/corpus fuzz/regressions samples \
    -dict=fuzz/pak.dict -max_len=4096 -timeout=20 -max_total_time="$time" \
    -artifact_prefix=build-fuzz/findings/"$target"- -print_final_stats=1 2>"build-fuzz/$target.log" \
    || { tail -n 60 "build-fuzz/$target.log"; echo "fuzz: $target found a fault, see build-fuzz/findings/" >&2; return 1; }
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "build-fuzz/$target.log" || true
}

run_fuzzer extract $((seconds * 3 / 4))
run_fuzzer directory $((seconds - seconds * 3 / 4))
