#!/usr/bin/env bash
# Sets everything up and shows the extractor at work: installs what is
# missing, builds, and extracts the sample archives into out/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
mkdir -p out
cp samples/*.pak out/
cd out
status=0
../build/quorvane '*.pak' || status=$?
echo
echo "Exit code $status. The extracted files are in out/:"
find . -mindepth 1 -not -name '*.pak' | sort
exit "$status"
