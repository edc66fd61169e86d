#!/usr/bin/env bash
# bench/run.sh [--runs N] [--pack-runs N] [--corpus game|small|huge|media|repack|python|mount]...
#              [--work FOLDER]:
# times quorvane against bsdtar, 7z, unzip and tar on the same trees, first
# into an empty folder and again over the tree a first run made, times
# quorvane-pack against zip -r -6 and tar | pigz -6, and prints a table per
# corpus with the ratios the speed targets are set in; "repack" times
# updating the game corpus's archive after a change with quorvane-pack
# --base against packing it afresh and zip -u (bench/repack.sh); "python"
# times the Python module against zipfile and quorvane (bench/python.sh);
# "mount" times quorvane-mount against archivemount (bench/mount.sh).
# Installs what it needs, builds in build-bench/, makes the corpora and
# archives in the work folder (default bench/work/, or $QUORVANE_BENCH_WORK)
# and reuses them while they are up to date. See bench/README.md.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
runs=7
pack_runs=3
corpora=()
work=${QUORVANE_BENCH_WORK:-$repo/bench/work}
# Percent of the real corpus sizes, only for trying the script out quickly:
# the targets are set for 100.
scale=${QUORVANE_BENCH_SCALE:-100}

usage() {
  echo "usage: bench/run.sh [--runs N] [--pack-runs N] [--corpus game|small|huge|media|repack|python|mount]..." \
    "[--work FOLDER]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --runs=*) runs=${1#*=}; shift ;;
    --pack-runs) [ $# -ge 2 ] || usage; pack_runs=$2; shift 2 ;;
    --pack-runs=*) pack_runs=${1#*=}; shift ;;
    --corpus) [ $# -ge 2 ] || usage; IFS=, read -ra names <<<"$2"; corpora+=("${names[@]}"); shift 2 ;;
    --corpus=*) IFS=, read -ra names <<<"${1#*=}"; corpora+=("${names[@]}"); shift ;;
    --work) [ $# -ge 2 ] || usage; work=$2; shift 2 ;;
    --work=*) work=${1#*=}; shift ;;
    *) usage ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || usage
[[ $pack_runs =~ ^[0-9]+$ ]] || usage
[[ $scale =~ ^[1-9][0-9]*$ ]] && [ "$scale" -le 100 ] || usage
[ ${#corpora[@]} -gt 0 ] || corpora=(game media small huge repack python)
repack=no
python_part=no
mount_part=no
extraction=()
for name in "${corpora[@]}"; do
  case "$name" in
    game | small | huge | media) extraction+=("$name") ;;
    repack) repack=yes ;;
    python) python_part=yes ;;
    mount) mount_part=yes ;;
    *) usage ;;
  esac
done

fail() {
  echo "bench: FAILED: $*" >&2
  exit 1
}

# --- Tools and build ---------------------------------------------------------

"$repo/scripts/install-deps.sh" bench
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$repo/build-bench
echo "Building $build (Release)..."
"$repo/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF \
  >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build; see above"; }

out=$work/out
timing=$work/timing.txt
errors=$work/errors.txt
results=$work/last-run.txt
trap 'rm -rf "$out" "$timing" "$errors" "$work/diff.txt"' EXIT

# --- Corpora and archives ----------------------------------------------------

# A stamp file holds what its corpus or archives were made from; they are
# made again whenever that changes.
generator_key=$(cat "$repo"/bench/*.cc "$repo"/bench/*.h | sha256sum | cut -c1-16)
packer_key=$(sha256sum <"$build/quorvane-pack" | cut -c1-16)

up_to_date() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }

now() { echo "$EPOCHREALTIME"; }
seconds_since() { awk -v start="$1" -v end="$(now)" 'BEGIN { printf "%.1f", end - start }'; }

megabytes() { awk -v bytes="$1" 'BEGIN { printf "%.1f", bytes / 1e6 }'; }

tree_bytes() { find "$1" -type f -printf '%s\n' | awk '{ sum += $1 } END { print sum + 0 }'; }

prepare_corpus() {
  local name=$1 key="corpus $1 generator $generator_key scale $scale" start
  corpus_key=$key
  up_to_date "$work/corpus/$name.stamp" "$key" && return
  rm -rf "$work/corpus/$name" "$work/corpus/$name.stamp"
  mkdir -p "$work/corpus"
  start=$(now)
  "$build/bench/make_bench_corpus" --scale "$scale" "$work/corpus" "$name" >/dev/null ||
    fail "generating the $name corpus"
  echo "$key" >"$work/corpus/$name.stamp"
  echo "  $name: corpus generated in $(seconds_since "$start") s"
}

# pack KIND NAME: makes archives/KIND/NAME.* from corpus/NAME.
pack() {
  local kind=$1 name=$2 archive start
  archive=$(archive_of "$kind" "$name")
  mkdir -p "$(dirname "$archive")"
  rm -f "$archive"
  start=$(now)
  (
    cd "$work/corpus"
    case "$kind" in
      zlib) "$build/quorvane-pack" "$archive" "$name" >/dev/null ;;
      store) "$build/quorvane-pack" --store "$archive" "$name" >/dev/null ;;
      zip6) zip -6 -r -q "$archive" "$name" ;;
      zip0) zip -0 -r -q "$archive" "$name" ;;
      tar) tar -cf "$archive" "$name" ;;
    esac
  ) || fail "packing $name as $kind"
  echo "  $name: $kind archive made in $(seconds_since "$start") s"
}

archive_of() {
  case "$1" in
    zlib | store) echo "$work/archives/$1/$2.pak" ;;
    zip6 | zip0) echo "$work/archives/$1/$2.zip" ;;
    tar) echo "$work/archives/$1/$2.tar" ;;
  esac
}

prepare_archives() {
  local name=$1 kind
  if ! up_to_date "$work/archives/$name.pak.stamp" "$corpus_key packer $packer_key"; then
    rm -f "$work/archives/$name.pak.stamp"
    for kind in zlib store; do pack "$kind" "$name"; done
    echo "$corpus_key packer $packer_key" >"$work/archives/$name.pak.stamp"
  fi
  if ! up_to_date "$work/archives/$name.peers.stamp" "$corpus_key"; then
    rm -f "$work/archives/$name.peers.stamp"
    for kind in zip6 zip0 tar; do pack "$kind" "$name"; done
    echo "$corpus_key" >"$work/archives/$name.peers.stamp"
  fi
}

echo "Corpora and archives in $work:"
prepared=("${extraction[@]}")
# Repacking and the Python module's runs start from the game corpus and its
# archives.
[ "$repack" = yes ] || [ "$python_part" = yes ] || [ "$mount_part" = yes ] &&
  [[ " ${extraction[*]} " != *" game "* ]] && prepared+=(game)
for name in "${prepared[@]}"; do
  prepare_corpus "$name"
  prepare_archives "$name"
done

# --- Timed runs --------------------------------------------------------------

# The floor program's threads in its second run: one per core.
floor_threads=$(nproc)

# Every run, in this order in each round: tool, archive kind. A tool ending
# in "-again" extracts over the tree a first, untimed run of it made in the
# same folder, as after a game update.
runs_of() {
  runs_list=(
    "quorvane zlib" "quorvane store"
    "bsdtar zip6" "7z zip6" "unzip zip6"
    "bsdtar zip0" "7z zip0" "unzip zip0"
    "tar tar"
    "floor1 store" "floorN store"
  )
  case "$1" in
    game | media | small) runs_list+=("quorvane-again zlib" "quorvane-again store" "tar-again tar") ;;
  esac
}

# command_of TOOL ARCHIVE: sets `command` to the extraction command line.
command_of() {
  case "$1" in
    quorvane | quorvane-again) command=("$build/quorvane" "$2") ;;
    bsdtar) command=(bsdtar -xf "$2") ;;
    7z) command=(7z x -y -bd "$2") ;;
    unzip) command=(unzip -q "$2") ;;
    tar | tar-again) command=(tar -xf "$2") ;;
    floor1) command=("$build/bench/extract_floor" --threads 1 "$2") ;;
    floorN) command=("$build/bench/extract_floor" --threads "$floor_threads" "$2") ;;
  esac
}

label_of_tool() {
  case "$1" in
    quorvane) echo "quorvane" ;;
    quorvane-again) echo "quorvane again" ;;
    tar-again) echo "tar -xf again" ;;
    bsdtar) echo "bsdtar -xf" ;;
    7z) echo "7z x" ;;
    unzip) echo "unzip -q" ;;
    tar) echo "tar -xf" ;;
    floor1) echo "floor, 1 thread" ;;
    floorN) echo "floor, $floor_threads threads" ;;
  esac
}

label_of_kind() {
  case "$1" in
    zlib) echo "$2.pak zlib" ;;
    store) echo "$2.pak store" ;;
    zip6) echo "$2.zip deflate-6" ;;
    zip0) echo "$2.zip stored" ;;
    tar) echo "$2.tar" ;;
  esac
}

# verify NAME TOOL KIND: the run's output must be the corpus tree, no more
# and no less, byte for byte.
verify() {
  local name=$1 made
  made=$(ls -A "$out")
  local run="$(label_of_tool "$2") on $(label_of_kind "$3" "$name")"
  [ "$made" = "$name" ] || fail "$run made '$made' instead of just '$name' in its folder"
  if ! diff -r --no-dereference -q "$work/corpus/$name" "$out/$name" >"$work/diff.txt" 2>&1; then
    head -n 20 "$work/diff.txt" >&2
    fail "$run did not reproduce the $name corpus (differences above)"
  fi
}

# run_once NAME TOOL KIND ROUND: one extraction into a fresh empty folder;
# round 0 is the untimed warm-up, round 1 is also checked.
run_once() {
  local name=$1 tool=$2 kind=$3 round=$4 wall user system rss
  command_of "$tool" "$(archive_of "$kind" "$name")"
  rm -rf "$out"
  mkdir "$out"
  if [[ $tool == *-again ]]; then
    (cd "$out" && "${command[@]}" >/dev/null 2>"$errors") || fail "${command[*]} (in $out, first)"
    sync
  fi
  if ! (cd "$out" && "$build/bench/timed" -o "$timing" "${command[@]}" >/dev/null 2>"$errors"); then
    cat "$errors" "$timing" >&2
    fail "${command[*]} (in $out)"
  fi
  [ "$round" -eq 1 ] && verify "$name" "$tool" "$kind"
  rm -rf "$out"
  sync
  read -r wall user system rss < <(tail -n 1 "$timing")
  round_walls+=" $wall"
  [ "$round" -eq 0 ] && return
  echo "$name $tool $kind $round $wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $rss" >>"$results"
}

time_corpus() {
  local name=$1 round entry i count
  runs_of "$name"
  count=${#runs_list[@]}
  for round in $(seq 0 "$runs"); do
    round_walls=""
    # Each round starts one run later than the one before: on a virtual
    # machine, the first big write after another run's files were removed
    # can cost far more system time than the next, and no tool should bear
    # that in every round.
    for i in $(seq 0 $((count - 1))); do
      entry=${runs_list[$(((i + round) % count))]}
      run_once "$name" $entry "$round"
    done
    if [ "$round" -eq 0 ]; then
      echo "  $name warm-up:$round_walls"
    else
      echo "  $name round $round/$runs:$round_walls"
    fi
  done
}

# --- Packing -----------------------------------------------------------------

packers=(quorvane-pack zip pigz)
sizes=$work/pack-sizes.txt

label_of_packer() {
  case "$1" in
    quorvane-pack) echo "quorvane-pack --zlib" ;;
    zip) echo "zip -r -6" ;;
    pigz) echo "tar -cf - | pigz -6" ;;
  esac
}

# pack_once NAME PACKER ROUND: packs corpus/NAME into a scratch file; round
# 0 is the untimed warm-up.
pack_once() {
  local name=$1 packer=$2 round=$3 target=$work/packed wall user system rss
  rm -f "$target" "$target.zip"
  case "$packer" in
    quorvane-pack) command=("$build/quorvane-pack" "$target" "$name") ;;
    zip) target=$target.zip command=(zip -6 -r -q "$target" "$name") ;;
    pigz) command=(sh -c 'tar -cf - "$1" | pigz -6 >"$2"' sh "$name" "$target") ;;
  esac
  if ! (cd "$work/corpus" && /usr/bin/time -f '%e %U %S %M' -o "$timing" "${command[@]}" \
    >/dev/null 2>"$errors"); then
    cat "$errors" "$timing" >&2
    fail "${command[*]} (in $work/corpus)"
  fi
  echo "$name $packer $(stat -c %s "$target")" >>"$sizes"
  rm -f "$target"
  sync
  read -r wall user system rss < <(tail -n 1 "$timing")
  round_walls+=" $wall"
  [ "$round" -eq 0 ] && return
  echo "$name pack $packer $round $wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $rss" >>"$results"
}

time_packing() {
  local name=$1 round packer
  for round in $(seq 0 "$pack_runs"); do
    round_walls=""
    for packer in "${packers[@]}"; do pack_once "$name" "$packer" "$round"; done
    echo "  $name packing, $([ "$round" -eq 0 ] && echo warm-up || echo "round $round/$pack_runs"):$round_walls"
  done
}

packed_corpus() { [ "$pack_runs" -gt 0 ] && [[ $1 == game || $1 == media ]]; }

: >"$results"
: >"$sizes"
echo
echo "Timing (wall s, in the order they ran: the table's order, each round starting one run later"
echo "than the one before; round 1 is checked against the corpus):"
for name in "${extraction[@]}"; do
  time_corpus "$name"
  packed_corpus "$name" && time_packing "$name"
done

# --- Report ------------------------------------------------------------------

# medians NAME: "TOOL KIND WALL CPU RSS_KIB LEAST_WALL" per run kind: medians
# over rounds, and the least wall time.
medians() {
  awk -v corpus="$1" -f "$repo/bench/median.awk" -f "$repo/bench/corpus_medians.awk" "$results"
}

verdicts=()

# judge TEXT A B TARGET: prints the ratio of run A's median wall time to run
# B's (runs named "TOOL KIND"), and of their least times, with PASS or MISS
# on the ratio of medians when there is a target ("-" for none).
judge() {
  local text=$1 value least verdict="" shown="  -"
  value=$(ratio "${wall[$2]}" "${wall[$3]}")
  least=$(ratio "${least_wall[$2]}" "${least_wall[$3]}")
  if [ "$4" != - ]; then
    shown="<= $4"
    verdict=$(awk -v value="$value" -v target="$4" 'BEGIN { print (value <= target) ? "PASS" : "MISS" }')
    verdicts+=("$verdict $current: $text $value (least $least)")
  fi
  printf '  %-56s %6s %6s  %-8s %s\n' "$text" "$value" "$least" "$shown" "$verdict"
}

# judge_value TEXT VALUE TARGET: the same for a figure that is no ratio.
judge_value() {
  local verdict="" shown="  -"
  if [ "$3" != - ]; then
    shown="<= $3"
    verdict=$(awk -v value="$2" -v target="$3" 'BEGIN { print (value <= target) ? "PASS" : "MISS" }')
    verdicts+=("$verdict $current: $1 $2")
  fi
  printf '  %-56s %6s %6s  %-8s %s\n' "$1" "$2" "" "$shown" "$verdict"
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'
}

mebibytes() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }

# The fastest peer on archive KIND: sets fastest_tool.
fastest_on() {
  local tool fastest_wall=""
  fastest_tool=""
  for tool in bsdtar 7z unzip; do
    if [ -z "$fastest_wall" ] || awk -v a="${wall[$tool $1]}" -v b="$fastest_wall" 'BEGIN { exit !(a < b) }'; then
      fastest_tool=$tool fastest_wall=${wall[$tool $1]}
    fi
  done
}

report_archives() {
  local name=$1 raw kind size
  raw=$(tree_bytes "$work/corpus/$name")
  echo "$name: $(find "$work/corpus/$name" -type f | wc -l) files, $(find "$work/corpus/$name" -mindepth 1 -type d | wc -l) folders, $(megabytes "$raw") MB;" \
    "$(find "$work/corpus/$name" -type f -size +4M | wc -l) files over 4 MiB hold" \
    "$(awk -v a="$(find "$work/corpus/$name" -type f -size +4M -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')" \
      -v b="$raw" 'BEGIN { printf "%.0f%%", 100 * a / b }') of it"
  for kind in zlib store zip6 zip0 tar; do
    size=$(stat -c %s "$(archive_of "$kind" "$name")")
    printf '  %-22s %10s MB  %5s of the tree\n' "$(label_of_kind "$kind" "$name")" \
      "$(megabytes "$size")" "$(awk -v a="$size" -v b="$raw" 'BEGIN { printf "%.0f%%", 100 * a / b }')"
  done
}

# The faster of the floor program's two runs: sets floor_tool.
fastest_floor() {
  floor_tool=floor1
  awk -v a="${wall[floorN store]}" -v b="${wall[floor1 store]}" 'BEGIN { exit !(a < b) }' &&
    floor_tool=floorN
  return 0
}

# The targets of the extraction runs; "-" where there is none.
target_of() {
  case "$1" in
    "game zlib peer") echo 0.4 ;;
    "game zlib tar") echo 1.3 ;;
    "media zlib peer") echo 0.5 ;;
    "media zlib tar") echo 1.5 ;;
    "huge zlib bsdtar") echo 0.5 ;;
    "game store tar" | "media store tar") echo 0.6 ;;
    "game store again" | "media store again") echo 0.5 ;;
    "game zlib again" | "media zlib again") echo 0.8 ;;
    "small store tar") echo 0.9 ;;
    "small zlib tar") echo 1.0 ;;
    *" store floor") echo 1.1 ;;
    # No slower than the run of 2026-12-16 (bench/README.md), taken as a
    # ratio to tar -xf in the same run so that it holds on any machine.
    "game zlib before") echo 1.73 ;;
    "media zlib before") echo 1.46 ;;
    "small zlib before") echo 1.16 ;;
    "huge zlib before") echo 2.51 ;;
    "game pack zip" | "media pack zip") echo 0.25 ;;
    "game pack pigz" | "media pack pigz") echo 0.4 ;;
    "game pack size" | "media pack size") echo 1.01 ;;
    *) echo - ;;
  esac
}

report_corpus() {
  local name=$1 entry tool kind method peer_kind packer size zip_size w c r l
  current=$name
  unset wall cpu rss least_wall
  declare -gA wall cpu rss least_wall
  while read -r tool kind w c r l; do
    wall[$tool $kind]=$w cpu[$tool $kind]=$c rss[$tool $kind]=$r least_wall[$tool $kind]=$l
  done < <(medians "$name")
  runs_of "$name"
  echo
  echo "== $name, medians of $runs timed rounds =="
  report_archives "$name"
  echo
  printf '  %-16s %-24s %8s %8s %14s\n' tool archive "wall s" "CPU s" "peak RSS MiB"
  for entry in "${runs_list[@]}"; do
    read -r tool kind <<<"$entry"
    printf '  %-16s %-24s %8.3f %8.2f %14.1f\n' "$(label_of_tool "$tool")" \
      "$(label_of_kind "$kind" "$name")" "${wall[$entry]}" "${cpu[$entry]}" \
      "$(mebibytes "${rss[$entry]}")"
  done
  echo
  printf '  %-56s %6s %6s  %s\n' "ratio of wall times" median least target
  for method in zlib store; do
    peer_kind=zip6
    [ "$method" = store ] && peer_kind=zip0
    fastest_on "$peer_kind"
    judge "quorvane $method / fastest on $(label_of_kind "$peer_kind" "$name") ($fastest_tool)" \
      "quorvane $method" "$fastest_tool $peer_kind" "$(target_of "$name $method peer")"
    [ "$name" = huge ] && judge "quorvane $method / bsdtar -xf on $(label_of_kind "$peer_kind" "$name")" \
      "quorvane $method" "bsdtar $peer_kind" "$(target_of "$name $method bsdtar")"
    judge "quorvane $method / tar -xf" "quorvane $method" "tar tar" "$(target_of "$name $method tar")"
    if [ -n "${wall[quorvane-again $method]:-}" ]; then
      judge "quorvane $method again / tar -xf again" "quorvane-again $method" "tar-again tar" \
        "$(target_of "$name $method again")"
    fi
  done
  fastest_floor
  judge "quorvane store / the floor ($(label_of_tool "$floor_tool"))" "quorvane store" \
    "$floor_tool store" "$(target_of "$name store floor")"
  judge "quorvane zlib / tar -xf, no slower than 2026-12-16" "quorvane zlib" "tar tar" \
    "$(target_of "$name zlib before")"

  for entry in "${runs_list[@]}"; do
    [[ $entry == quorvane* ]] || continue
    judge_value "$(label_of_tool "${entry% *}") ${entry#* } peak RSS, MiB" "$(mebibytes "${rss[$entry]}")" 64
  done
  packed_corpus "$name" || return 0

  echo
  echo "  packing, medians of $pack_runs timed rounds:"
  printf '  %-24s %8s %8s %14s %12s\n' packer "wall s" "CPU s" "peak RSS MiB" "size MB"
  for packer in "${packers[@]}"; do
    size=$(awk -v n="$name" -v p="$packer" '$1 == n && $2 == p { s = $3 } END { print s }' "$sizes")
    [ "$packer" = zip ] && zip_size=$size
    printf '  %-24s %8.2f %8.2f %14.1f %12s\n' "$(label_of_packer "$packer")" "${wall[pack $packer]}" \
      "${cpu[pack $packer]}" "$(mebibytes "${rss[pack $packer]}")" "$(megabytes "$size")"
  done
  judge "quorvane-pack --zlib / zip -r -6" "pack quorvane-pack" "pack zip" "$(target_of "$name pack zip")"
  judge "quorvane-pack --zlib / tar | pigz -6" "pack quorvane-pack" "pack pigz" \
    "$(target_of "$name pack pigz")"
  size=$(awk -v n="$name" '$1 == n && $2 == "quorvane-pack" { s = $3 } END { print s }' "$sizes")
  judge_value "quorvane-pack --zlib archive / zip's" "$(ratio "$size" "$zip_size")" \
    "$(target_of "$name pack size")"
  judge_value "quorvane-pack peak RSS, MiB" "$(mebibytes "${rss[pack quorvane-pack]}")" 64
}

echo
# The first line of a program's version text; sed reads it all, so that
# the program is never cut off by a closed pipe.
first_line() { "$@" 2>&1 | sed -n 1p; }
echo "quorvane $(git -C "$repo" describe --always --dirty 2>/dev/null || echo '(no git)');" \
  "$(first_line bsdtar --version | cut -d' ' -f1-2);" \
  "$(7z i | sed -n 's/^\(7-Zip [^:]*[^ :]\) *:.*/\1/p' | sed -n 1p);" \
  "$(first_line unzip -v | cut -d' ' -f1-2); $(first_line tar --version)"
echo "$(nproc) cores, $(uname -sr), work folder on $(findmnt -n -o FSTYPE -T "$work" || echo '?')"
[ "$scale" -eq 100 ] || echo "SCALED CORPORA ($scale %): the figures say nothing about the targets."
for name in "${extraction[@]}"; do report_corpus "$name"; done

if [ "$repack" = yes ]; then
  echo
  "$repo/bench/repack.sh" "$build" "$work" "$runs"
  while IFS= read -r verdict; do verdicts+=("$verdict"); done <"$work/repack-verdicts.txt"
fi

if [ "$mount_part" = yes ]; then
  echo
  "$repo/bench/mount.sh" "$build" "$work" "$runs"
fi

if [ "$python_part" = yes ]; then
  echo
  "$repo/bench/python.sh" "$build" "$work" "$runs"
  while IFS= read -r verdict; do verdicts+=("$verdict"); done <"$work/python-verdicts.txt"
fi

echo
misses=0
for verdict in "${verdicts[@]}"; do
  [[ $verdict == MISS* ]] && misses=$((misses + 1))
done
echo "Targets: $((${#verdicts[@]} - misses)) PASS, $misses MISS"
for verdict in "${verdicts[@]}"; do
  [[ $verdict == MISS* ]] && echo "  $verdict"
done
echo "Every run's figures: $results"
