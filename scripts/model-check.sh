#!/usr/bin/env bash
# model-check.sh [SECONDS]: builds quorvane and the model check in build/
# and runs the check on fresh seeds for SECONDS (default 60), on two
# processes. Each case is an archive with hostile names and damaged data,
# a tree already in place and a command line; quorvane's whole outcome
# (exit code, output, tree afterwards) must be what the model predicts.
# A disagreement prints its seed and the case, and the script fails; run
# one case again with QUORVANE_MODEL_ONE=SEED, and write it down as a row
# of tests/e2e/model_findings_e2e_test.cc. MODEL_SEED=N starts from N.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
seed=${MODEL_SEED:-$(( $(date +%s) * 1000 + RANDOM ))}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quorvane quorvane_model_tests

echo "Model check for $seconds s from seed $seed"
pids=()
for shard in 0 1; do
  QUORVANE_MODEL_SEED=$seed QUORVANE_MODEL_SECONDS=$seconds QUORVANE_MODEL_SHOWN=1000000 \
    build/tests/model/quorvane_model_tests --gtest_filter="ModelCheck.Shard$shard" \
    >"build/model-check-$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in 0 1; do
  if ! wait "${pids[$i]}"; then failed=1; fi
  grep -a '^model check:' "build/model-check-$i.log" || true
done
if [ "$failed" != 0 ]; then
  grep -a -h -A40 'disagrees with the model' build/model-check-*.log | head -n 200
  echo "model-check: the program disagrees with the model, see build/model-check-*.log" >&2
  exit 1
fi
