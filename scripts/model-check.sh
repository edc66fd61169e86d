#!/usr/bin/env bash
# model-check.sh [SECONDS]: builds both programs and the model check in
# build/ and runs the check on fresh seeds for SECONDS (default 60), on two
# processes. Each process gives its time to four kinds of case in turn:
# the extractor's (an archive with hostile names and damaged data, a tree
# already in place and a command line: 40%), the packer's (a folder with
# every kind of thing in it, old archives sound, damaged or missing, and
# its options: 30%), either program with standard output failing (15%),
# and the library's ArchiveWriter (15%). The whole outcome (exit code,
# output, tree afterwards, archive written) must be what the model
# predicts. A disagreement prints its seed and the case, and the script
# fails; run one case again with QUORVANE_MODEL_ONE=SEED (extractor),
# QUORVANE_MODEL_PACK_ONE, QUORVANE_MODEL_STDOUT_ONE or
# QUORVANE_MODEL_WRITER_ONE, and write it down as a row of
# tests/e2e/model_findings_e2e_test.cc. MODEL_SEED=N starts from N.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${MODEL_SEED:-$(( $(date +%s) * 1000 + RANDOM ))}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quorvane quorvane-pack quorvane_model_tests

# One process's kinds, each with its share of the time.
run_shard() {
  local shard=$1
  shift
  : >"build/model-check-$shard.log"
  while [ $# -gt 0 ]; do
    local filter=$1 share=$2
    shift 2
    local given=$(( seconds * share / 100 ))
    if [ "$given" -lt 1 ]; then given=1; fi
    QUORVANE_MODEL_SEED=$seed QUORVANE_MODEL_SECONDS=$given QUORVANE_MODEL_SHOWN=1000000 \
      build/tests/model/quorvane_model_tests --gtest_filter="$filter" \
      >>"build/model-check-$shard.log" 2>&1 || echo "model-check: $filter failed" >>"build/model-check-$shard.log"
  done
}

echo "Model check for $seconds s from seed $seed"
run_shard 0 ModelCheck.Shard0 40 ModelPack.Shard0 30 FailingStdout.Extractor 15 ModelWriter.Entries 15 &
pid0=$!
run_shard 1 ModelCheck.Shard1 40 ModelPack.Shard1 30 FailingStdout.Packer 15 \
  ModelWriter.NamesThePackerNeverMakes 15 &
pid1=$!
wait "$pid0" "$pid1"
failed=0
for i in 0 1; do
  grep -a '^model check' "build/model-check-$i.log" || true
  if grep -q -a '^model-check: .* failed' "build/model-check-$i.log"; then failed=1; fi
done
if [ "$failed" != 0 ]; then
  grep -a -h -A40 'disagrees with the model\|breaks its rules' build/model-check-*.log | head -n 200
  echo "model-check: the programs disagree with the model, see build/model-check-*.log" >&2
  exit 1
fi
