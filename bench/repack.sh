#!/usr/bin/env bash
# bench/repack.sh BUILD WORK RUNS: the repacking benchmark, run by
# bench/run.sh (--corpus repack) once the game corpus, its zlib .pak and
# its deflate-6 zip are made in WORK. Changes a copy of the corpus the way
# a modder would (1 % of the files edited in place at the same size, a few
# added and removed), then times updating the archive with
# `quorvane-pack --base` against packing it afresh and against `zip -u` of
# the same change; and both ways again with every file changed. Prints a
# table of medians, the ratios with their targets and PASS or MISS, and
# appends the verdicts to WORK/repack-verdicts.txt. See bench/README.md.
set -euo pipefail
export LC_ALL=C

[ $# -eq 3 ] || { echo "usage: bench/repack.sh BUILD WORK RUNS" >&2; exit 2; }
build=$1 work=$2 runs=$3
pack=$build/quorvane-pack
corpus=$work/corpus/game
old_pak=$work/archives/zlib/game.pak
old_zip=$work/archives/zip6/game.zip
here=$work/repack
results=$here/last-run.txt
verdict_file=$work/repack-verdicts.txt

source "$(dirname "$0")/common.sh"
require "$corpus" "$old_pak" "$old_zip"

# --- The changed trees ---------------------------------------------------------

# edit FILE: overwrites 16 bytes in the middle of FILE (all of it when
# smaller) in place, as an editor saving it would: same size, new time.
edit() {
  local size offset count
  size=$(stat -c %s "$1")
  count=$((size < 16 ? size : 16))
  offset=$(((size - count) / 2))
  printf 'quorvane-edited!' | head -c "$count" |
    dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
}

# copy_corpus NAME: a fresh copy of the corpus as NAME/game, with the
# corpus's own times, as after unpacking it.
copy_corpus() {
  rm -rf "${here:?}/$1"
  mkdir -p "$here/$1"
  cp -a "$corpus" "$here/$1/game"
}

echo "Repacking: making the changed trees in $here..."
mkdir -p "$here"
copy_corpus nothing
copy_corpus one-percent
(
  cd "$here/one-percent"
  find game -type f | sort >"$here/files.txt"
  # Every hundredth file edited; a few removed, a few added (each the
  # bytes of two others, so game-like too).
  awk 'NR % 100 == 1' "$here/files.txt" | while IFS= read -r file; do edit "$file"; done
  awk 'NR % 1000 == 500' "$here/files.txt" | while IFS= read -r file; do rm "$file"; done
  mkdir -p game/mods
  awk 'NR % 1000 == 250' "$here/files.txt" | while IFS= read -r file; do
    cat "$file" "$file" >"game/mods/added-$(basename "$file")"
  done
)
copy_corpus everything
(cd "$here/everything" && while IFS= read -r file; do edit "$file"; done <"$here/files.txt")
edited=$(awk 'NR % 100 == 1' "$here/files.txt" | wc -l)
removed=$(awk 'NR % 1000 == 500' "$here/files.txt" | wc -l)
added=$(find "$here/one-percent/game/mods" -type f | wc -l)

# --- Timed runs ----------------------------------------------------------------

timing=$here/timing.txt
out=$here/out

# timed KIND TREE ROUND COMMAND...: runs COMMAND in TREE (the folder holding
# game/) with its output to /dev/null, and records its figures under KIND.
# An exit code in OK_CODES (default 0) is success.
timed() {
  local kind=$1 tree=$2 round=$3 wall user system rss status=0
  shift 3
  (cd "$here/$tree" && /usr/bin/time -f '%e %U %S %M' -o "$timing" "$@" >/dev/null) || status=$?
  case " ${ok_codes:-0} " in *" $status "*) ;; *) cat "$timing" >&2; fail "$* (exit $status)" ;; esac
  read -r wall user system rss < <(tail -n 1 "$timing")
  round_walls+=" $wall"
  [ "$round" -eq 0 ] && return
  echo "$kind $round $wall $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $rss" >>"$results"
}

# fresh_copy FILE NAME: a copy of FILE as $out/NAME, made before a run
# that updates it, untimed.
fresh_copy() {
  rm -f "$out/$2"
  cp "$1" "$out/$2"
  sync
}

# check TREE: the archive just written unpacks to exactly TREE.
check() {
  rm -rf "$out/check"
  mkdir "$out/check"
  (cd "$out/check" && "$build/quorvane" ../game.pak >/dev/null) || fail "unpacking the archive of $1"
  diff -r --no-dereference -q "$here/$1/game" "$out/check/game" >"$here/diff.txt" 2>&1 ||
    { head -n 20 "$here/diff.txt" >&2; fail "the archive of $1 does not unpack to it"; }
  rm -rf "$out/check"
}

: >"$results"
trap 'rm -rf "$out" "$timing" "$here/diff.txt"' EXIT
echo "Timing (wall s; a warm-up round, then $runs rounds; round 1 is checked):"
for round in $(seq 0 "$runs"); do
  rm -rf "$out"
  mkdir -p "$out"
  round_walls=""
  timed fresh-one one-percent "$round" "$pack" "$out/fresh.pak" game
  fresh_copy "$old_pak" game.pak
  timed base-one one-percent "$round" "$pack" --base "$out/game.pak" "$out/game.pak" game
  [ "$round" -eq 1 ] && check one-percent
  [ "$round" -eq 1 ] && { cmp -s "$out/game.pak" "$out/fresh.pak" && same_bytes=yes || same_bytes=no; }
  fresh_copy "$old_zip" game.zip
  timed zip-one one-percent "$round" zip -u -r -q "$out/game.zip" game
  ok_codes="3" timed diff-one one-percent "$round" "$pack" --diff "$old_pak" game
  fresh_copy "$old_pak" game.pak
  timed base-none nothing "$round" "$pack" --base "$out/game.pak" "$out/game.pak" game
  timed fresh-all everything "$round" "$pack" "$out/fresh.pak" game
  fresh_copy "$old_pak" game.pak
  timed base-all everything "$round" "$pack" --base "$out/game.pak" "$out/game.pak" game
  [ "$round" -eq 1 ] && check everything
  if [ "$round" -eq 0 ]; then echo "  warm-up:$round_walls"; else echo "  round $round/$runs:$round_walls"; fi
done

# --- Report --------------------------------------------------------------------

read_kind_medians "$results"

label() {
  case "$1" in
    fresh-one) echo "1 %: quorvane-pack (fresh, zlib)" ;;
    base-one) echo "1 %: quorvane-pack --base, in place" ;;
    zip-one) echo "1 %: zip -u -r (deflate-6 zip)" ;;
    diff-one) echo "1 %: quorvane-pack --diff" ;;
    base-none) echo "none: quorvane-pack --base, in place" ;;
    fresh-all) echo "all: quorvane-pack (fresh, zlib)" ;;
    base-all) echo "all: quorvane-pack --base, in place" ;;
  esac
}


: >"$verdict_file"
# judge TEXT VALUE TARGET
judge() {
  local verdict
  verdict=$(awk -v value="$2" -v target="$3" 'BEGIN { print (value <= target) ? "PASS" : "MISS" }')
  echo "$verdict repack: $1" >>"$verdict_file"
  printf '  %-48s %8s  <= %-6s %s\n' "$1" "$2" "$3" "$verdict"
}

echo
echo "== repack: game corpus, medians of $runs timed rounds =="
echo "  1 %: $edited files edited in place (same size), $added added, $removed removed, of $(wc -l <"$here/files.txt");"
echo "  none: nothing changed; all: every file edited in place. Each --base run updates a copy of"
echo "  the corpus's zlib .pak in place (--base game.pak game.pak game); zip -u a copy of its zip."
echo
printf '  %-40s %8s %8s %14s\n' run "wall s" "CPU s" "peak RSS MiB"
for kind in fresh-one base-one zip-one diff-one base-none fresh-all base-all; do
  printf '  %-40s %8.2f %8.2f %14.1f\n' "$(label "$kind")" "${wall[$kind]}" "${cpu[$kind]}" \
    "$(awk -v kib="${rss[$kind]}" 'BEGIN { print kib / 1024 }')"
done
echo "  --base after a 1 % change wrote the same bytes as packing afresh: $same_bytes"
echo
printf '  %-48s %8s  %s\n' ratio value target
judge "--base / fresh, 1 % changed (wall)" "$(ratio "${wall[base-one]}" "${wall[fresh-one]}")" 0.15
judge "--base / zip -u, 1 % changed (wall)" "$(ratio "${wall[base-one]}" "${wall[zip-one]}")" 1.0
judge "--base / fresh, all changed (wall)" "$(ratio "${wall[base-all]}" "${wall[fresh-all]}")" 1.1
for kind in base-one base-all; do
  judge "$(label "$kind") peak RSS, MiB" "$(awk -v kib="${rss[$kind]}" 'BEGIN { printf "%.1f", kib / 1024 }')" 64
done
printf '  %-48s %8s  (CPU time, for a busy machine)\n' "--base / fresh, 1 % changed (CPU)" \
  "$(ratio "${cpu[base-one]}" "${cpu[fresh-one]}")"
printf '  %-48s %8s\n' "--base / zip -u, 1 % changed (CPU)" "$(ratio "${cpu[base-one]}" "${cpu[zip-one]}")"
printf '  %-48s %8s\n' "--base / fresh, all changed (CPU)" "$(ratio "${cpu[base-all]}" "${cpu[fresh-all]}")"
echo "Every run's figures: $results"
