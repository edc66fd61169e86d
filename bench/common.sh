# common.sh: what the bench's part scripts share; sourced, not run.

fail() {
  echo "bench: FAILED: $*" >&2
  exit 1
}

# require FILE...: fails unless each is there (bench/run.sh makes them).
require() {
  local needed
  for needed in "$@"; do
    [ -e "$needed" ] || fail "$needed is missing: bench/run.sh makes it"
  done
}

# ratio A B: A / B to two places ("n/a" when B is 0).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# read_kind_medians RESULTS: from lines "KIND ROUND WALL CPU RSS", each
# kind's medians over its rounds into wall, cpu and rss, indexed by kind.
declare -A wall cpu rss
read_kind_medians() {
  local bench_dir kind w c r
  bench_dir=$(dirname "${BASH_SOURCE[0]}")
  while read -r kind w c r; do
    wall[$kind]=$w cpu[$kind]=$c rss[$kind]=$r
  done < <(awk -f "$bench_dir/median.awk" -f "$bench_dir/kind_medians.awk" "$1")
}
