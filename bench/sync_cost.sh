#!/usr/bin/env bash
# bench/sync_cost.sh BUILD [RUNS]: what it costs that quorvane-pack syncs the
# new archive to the disk before the rename and its folder after it. Packs
# two trees, each RUNS times (default 7), as it is and under `eatmydata`
# (package eatmydata), which makes every sync a no-op, into an archive
# that replaces the one before it, and prints the median wall times and
# the difference. The trees: the samples' mod folder (three small files,
# the size of a small mod) and 200 files of 256 KiB of noise (50 MiB, an
# archive the disk must take whole before the rename returns).
set -euo pipefail
export LC_ALL=C

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: bench/sync_cost.sh BUILD [RUNS]" >&2; exit 2; }
pack=$(realpath "$1")/quorvane-pack
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
require "$pack"
command -v eatmydata >/dev/null || fail "eatmydata is missing: apt-get install eatmydata"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/quorvane-sync-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -a "$here/../samples/mod" "$work/small"
mkdir -p "$work/noise"
for i in $(seq 1 200); do head -c 262144 /dev/urandom >"$work/noise/$i.raw"; done

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

cat >"$work/summary.awk" <<'AWK'
{ times[$1, $2] = $3; count[$1] = $2 }
END {
  s = median(times, "synced", count["synced"]); u = median(times, "unsynced", count["unsynced"])
  printf "%-8s %12.4f %12.4f %10.1f\n", tree, s, u, (s - u) * 1000
}
AWK
printf '%-8s %12s %12s %10s\n' tree "synced (s)" "unsynced (s)" "cost (ms)"
for tree in small noise; do
  : >"$work/times"
  for round in $(seq 1 "$runs"); do
    echo "synced $round $(seconds "$pack" -q "$work/$tree.pak" "$work/$tree")" >>"$work/times"
    echo "unsynced $round $(seconds eatmydata "$pack" -q "$work/$tree.pak" "$work/$tree")" \
      >>"$work/times"
  done
  awk -f "$here/median.awk" -f "$work/summary.awk" -v tree="$tree" "$work/times"
done
