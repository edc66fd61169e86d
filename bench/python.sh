#!/usr/bin/env bash
# bench/python.sh BUILD WORK RUNS: the Python module's benchmark, run by
# bench/run.sh (--corpus python) once the game corpus, its zlib .pak and its
# deflate-6 zip are made in WORK. Times (a) reading every entry through the
# module (`for e in archive: archive.read(e.name)`) against Python's zipfile
# doing the same over the zip of the same tree, the loops alone, (b) the
# lines of every text entry (.lua, .xml, .csv) iterated from a stream
# (`for line in archive.open(e)`) against zipfile's, and (c) a script's
# `archive.extractall(folder)` against `quorvane` on the same archive,
# whole runs, with their peak memory. Prints medians, the ratios with their
# targets and PASS or MISS, and writes the verdicts to
# WORK/python-verdicts.txt. See bench/README.md.
set -euo pipefail
export LC_ALL=C

[ $# -eq 3 ] || { echo "usage: bench/python.sh BUILD WORK RUNS" >&2; exit 2; }
build=$1 work=$2 runs=$3
pak=$work/archives/zlib/game.pak
zip=$work/archives/zip6/game.zip
corpus=$work/corpus/game
here=$work/python
results=$here/last-run.txt
verdict_file=$work/python-verdicts.txt

source "$(dirname "$0")/common.sh"
require "$corpus" "$pak" "$zip"
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$python" ] && [ -d "$build/python/quorvane" ] ||
  fail "the Python module is not laid out in $build (cmake --build $build)"
export PYTHONPATH=$build/python

# The loops, timed inside the script: "SECONDS ENTRIES BYTES".
read_module='
import sys, time, quorvane
with quorvane.open(sys.argv[1]) as archive:
    start = time.perf_counter()
    total = 0
    for e in archive:
        total += len(archive.read(e.name))
    print(time.perf_counter() - start, len(archive), total)
'
read_zipfile='
import sys, time, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    start = time.perf_counter()
    total = 0
    for info in archive.infolist():
        total += len(archive.read(info.filename))
    print(time.perf_counter() - start, len(archive.infolist()), total)
'
lines_module='
import sys, time, quorvane
with quorvane.open(sys.argv[1]) as archive:
    start = time.perf_counter()
    lines = 0
    for e in archive:
        if e.name.endswith((".lua", ".xml", ".csv")):
            with archive.open(e) as stream:
                for line in stream:
                    lines += 1
    print(time.perf_counter() - start, len(archive), lines)
'
lines_zipfile='
import sys, time, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    start = time.perf_counter()
    lines = 0
    for info in archive.infolist():
        if info.filename.endswith((".lua", ".xml", ".csv")):
            with archive.open(info) as stream:
                for line in stream:
                    lines += 1
    print(time.perf_counter() - start, len(archive.infolist()), lines)
'
extract_module='
import sys, quorvane
with quorvane.open(sys.argv[1]) as archive:
    report = archive.extractall(sys.argv[2])
sys.exit(0 if report.complete else 1)
'

timing=$here/timing.txt
out=$here/out
mkdir -p "$here"
: >"$results"
trap 'rm -rf "$out" "$timing"' EXIT

# timed KIND ROUND COMMAND...: runs COMMAND in $out, recording its wall
# time (for a read loop, the time it measured itself), CPU time and peak
# RSS under KIND.
timed() {
  local kind=$1 round=$2 wall user system rss
  shift 2
  (cd "$out" && /usr/bin/time -f '%e %U %S %M' -o "$timing" "$@" >"$here/printed.txt") ||
    { cat "$timing" >&2; fail "$*"; }
  read -r wall user system rss < <(tail -n 1 "$timing")
  # The read loops print the time of the loop alone.
  [[ $kind == read-* || $kind == lines-* ]] && read -r wall _ <"$here/printed.txt"
  round_walls+=" $(awk -v w="$wall" 'BEGIN { printf "%.2f", w }')"
  [ "$round" -eq 0 ] && return
  echo "$kind $round $wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $rss" >>"$results"
}

echo "Python module: timing (s; a warm-up round, then $runs rounds; round 1 is checked):"
for round in $(seq 0 "$runs"); do
  round_walls=""
  rm -rf "$out"
  mkdir -p "$out"
  timed read-module "$round" "$python" -c "$read_module" "$pak"
  [ "$round" -eq 1 ] && cp "$here/printed.txt" "$here/module-read.txt"
  timed read-zipfile "$round" "$python" -c "$read_zipfile" "$zip"
  [ "$round" -eq 1 ] && cp "$here/printed.txt" "$here/zipfile-read.txt"
  timed lines-module "$round" "$python" -c "$lines_module" "$pak"
  [ "$round" -eq 1 ] && cp "$here/printed.txt" "$here/module-lines.txt"
  timed lines-zipfile "$round" "$python" -c "$lines_zipfile" "$zip"
  [ "$round" -eq 1 ] && cp "$here/printed.txt" "$here/zipfile-lines.txt"
  timed extract-module "$round" "$python" -c "$extract_module" "$pak" game
  if [ "$round" -eq 1 ]; then
    diff -r --no-dereference -q "$corpus" "$out/game" >"$here/diff.txt" 2>&1 ||
      { head -n 20 "$here/diff.txt" >&2; fail "archive.extractall does not give the corpus"; }
  fi
  rm -rf "$out"
  mkdir -p "$out"
  sync
  timed extract-quorvane "$round" "$build/quorvane" "$pak"
  rm -rf "$out"
  mkdir -p "$out"
  timed interpreter "$round" "$python" -c "import quorvane"
  sync
  if [ "$round" -eq 0 ]; then echo "  warm-up:$round_walls"; else echo "  round $round/$runs:$round_walls"; fi
done

# --- Report --------------------------------------------------------------------

read_kind_medians "$results"

[ "$(cut -d' ' -f3 "$here/module-read.txt")" = "$(cut -d' ' -f3 "$here/zipfile-read.txt")" ] ||
  fail "the module and zipfile read different byte counts"
[ "$(cut -d' ' -f3 "$here/module-lines.txt")" = "$(cut -d' ' -f3 "$here/zipfile-lines.txt")" ] ||
  fail "the module and zipfile read different line counts"

label() {
  case "$1" in
    read-module) echo "read every entry: quorvane module (the loop)" ;;
    read-zipfile) echo "read every entry: zipfile, deflate-6 zip (the loop)" ;;
    lines-module) echo "lines of every text entry: quorvane module (the loop)" ;;
    lines-zipfile) echo "lines of every text entry: zipfile (the loop)" ;;
    extract-module) echo "archive.extractall(\"game\"), whole script" ;;
    extract-quorvane) echo "quorvane game.pak" ;;
    interpreter) echo "python3 -c 'import quorvane'" ;;
  esac
}

mebibytes() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }

: >"$verdict_file"
# judge TEXT VALUE TARGET
judge() {
  local verdict
  verdict=$(awk -v value="$2" -v target="$3" 'BEGIN { print (value <= target) ? "PASS" : "MISS" }')
  echo "$verdict python: $1 $2" >>"$verdict_file"
  printf '  %-64s %6s  <= %-6s %s\n' "$1" "$2" "$3" "$verdict"
}

echo
echo "== python: game corpus, medians of $runs timed rounds =="
echo "  $(cut -d' ' -f2 "$here/module-read.txt") entries, $(cut -d' ' -f3 "$here/module-read.txt") bytes read;" \
  "$("$python" --version)"
echo
printf '  %-52s %8s %8s %14s\n' run "wall s" "CPU s" "peak RSS MiB"
for kind in read-module read-zipfile lines-module lines-zipfile extract-module extract-quorvane \
  interpreter; do
  printf '  %-52s %8.2f %8.2f %14.1f\n' "$(label "$kind")" "${wall[$kind]}" "${cpu[$kind]}" \
    "$(mebibytes "${rss[$kind]}")"
done
echo
# The script's peak memory less the interpreter's own (Python with the
# module loaded): what extracting holds, against what quorvane holds.
extract_rss=$((${rss[extract-module]} - ${rss[interpreter]}))
printf '  %-64s %6s  %s\n' ratio value target
judge "module read loop / zipfile read loop (wall)" \
  "$(ratio "${wall[read-module]}" "${wall[read-zipfile]}")" 0.5
judge "module line loop / zipfile line loop (wall)" \
  "$(ratio "${wall[lines-module]}" "${wall[lines-zipfile]}")" 1.0
judge "archive.extractall script / quorvane (wall)" \
  "$(ratio "${wall[extract-module]}" "${wall[extract-quorvane]}")" 1.1
judge "archive.extractall peak RSS beyond the interpreter's / quorvane's" \
  "$(ratio "$extract_rss" "${rss[extract-quorvane]}")" 1.1
# The same ratios of CPU time, without targets: on a busy machine they say
# more than wall times.
printf '  %-64s %6s\n' "module read loop / zipfile read loop (CPU)" \
  "$(ratio "${cpu[read-module]}" "${cpu[read-zipfile]}")"
printf '  %-64s %6s\n' "module line loop / zipfile line loop (CPU)" \
  "$(ratio "${cpu[lines-module]}" "${cpu[lines-zipfile]}")"
printf '  %-64s %6s\n' "archive.extractall script / quorvane (CPU)" \
  "$(ratio "${cpu[extract-module]}" "${cpu[extract-quorvane]}")"
