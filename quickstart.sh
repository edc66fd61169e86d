#!/usr/bin/env bash
# Sets everything up and shows both tools at work: installs what is missing,
# builds, packs the sample mod folder samples/mod/ into out/mod.pak, then
# extracts it and the shipped sample archives in out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh build
# Only the programs and what this script runs: the sample maker.
# run-tests.sh builds everything else in the same folder.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(quorvane quorvane-pack make_samples)
# quorvane-mount, where libfuse3 is there (Linux).
grep -q '/quorvane-mount.dir$' build/CMakeFiles/TargetDirectories.txt && targets+=(quorvane-mount)
cmake --build build --target "${targets[@]}"
rm -rf out
mkdir -p out
build/quorvane-pack out/mod.pak samples/mod
cp samples/*.pak out/
cd out
status=0
../build/quorvane '*.pak' || status=$?
echo
echo "Exit code $status. The extracted files are in out/:"
find . -mindepth 1 -not -name '*.pak' | sort
exit "$status"
