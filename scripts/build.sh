#!/usr/bin/env bash
# build.sh FOLDER [CMAKE OPTIONS...]: configures and builds into FOLDER.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
cmake --build "$folder"
