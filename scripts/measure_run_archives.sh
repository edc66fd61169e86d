#!/usr/bin/env bash
# measure_run_archives.sh [QUORVANE...]: what keeping the run's archives
# from being replaced costs. Extracts an archive of 50,000 small stored
# files (make_many_entries) three ways, five times each, with every
# executable given in turn (default build/quorvane), and prints the wall
# and processor (user + system) seconds of every run:
#   fresh    into no folder: nothing is at any entry's place, so no
#            place is checked;
#   again    over the tree of an earlier run: every file there is looked
#            at (which comparing its bytes needs anyway) and checked;
#   linked   again, with a hard link to the archive elsewhere on the disk
#            (a second name, which used to make every place checked).
# Give the executable of an older build too, to compare. Needs a release
# build in build/ for the archive maker, and GNU time (Debian package
# time). Not a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then set -- build/quorvane; fi
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/make_many_entries 50000 store "$work/many.pak"

# Wall and processor (user + system) seconds of one run.
timed_run() {
  (cd "$work" && /usr/bin/time -f '%e %U %S' -o "$work/time" "$1" many.pak >/dev/null) || true
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time"
}

for way in fresh again linked; do
  for program in "${programs[@]}"; do
    walls=()
    cpus=()
    for run in 1 2 3 4 5; do
      case $way in
        fresh) rm -rf "$work/many" ;;
        again) [ -d "$work/many" ] || (cd "$work" && "$program" many.pak >/dev/null) ;;
        linked) ln -f "$work/many.pak" "$work/many-link.pak" ;;
      esac
      sync
      read -r wall cpu < <(timed_run "$program")
      walls+=("$wall")
      cpus+=("$cpu")
    done
    rm -f "$work/many-link.pak"
    printf '%-7s %s\n  wall s: %s\n  cpu s:  %s\n' "$way" "$program" "${walls[*]}" "${cpus[*]}"
  done
done
