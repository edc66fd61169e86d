#!/usr/bin/env bash
# bench/mount.sh BUILD WORK RUNS: the mounting benchmark, run by
# bench/run.sh (--corpus mount) once the game corpus and its zlib .pak are
# made in WORK. Times quorvane-mount against archivemount (on a zip of the
# same tree): mounting the game archive and a million-entry archive,
# copying the mounted tree out (`cp -r`) and reading it whole (`tar | wc
# -c`) beside quorvane extracting the same archive, 1,000 random 4 KiB
# reads over a big zlib entry after one pass over it (median) and the
# first read near its end without one; and the daemon's peak memory.
# MOUNT_BIG_MIB sets the big entry's size (1024 by default); every
# archivemount run is cut after MOUNT_PEER_LIMIT seconds (300 by default)
# and shown as "over N s".
set -euo pipefail
export LC_ALL=C

[ $# -eq 3 ] || { echo "usage: bench/mount.sh BUILD WORK RUNS" >&2; exit 2; }
build=$1 work=$2 runs=$3
source "$(dirname "$0")/common.sh"
corpus=$work/corpus/game
game_pak=$work/archives/zlib/game.pak
require "$corpus" "$game_pak" "$build/quorvane-mount"
here=$work/mount
big_mib=${MOUNT_BIG_MIB:-1024}
limit=${MOUNT_PEER_LIMIT:-300}
mkdir -p "$here"
mnt=$here/mnt
out=$here/out
mkdir -p "$mnt"
cleanup() {
  if mountpoint -q "$mnt"; then fusermount3 -u -z "$mnt"; fi
  rm -rf "$out"
}
trap cleanup EXIT

now() { echo "$EPOCHREALTIME"; }
ms_since() { awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.1f", (e - s) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The inputs: a zip of the game tree, a million-entry archive, a big entry.
[ -f "$here/game.zip" ] || (cd "$corpus" && zip -q -r -6 "$here/game.zip" .)
[ -f "$here/million.pak" ] || "$build/make_many_entries" 1000000 zlib "$here/million.pak"
# The same layout as a zip: a million small members, folders of 1000.
[ -f "$here/million.zip" ] || python3 - "$here/million.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1] + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    for i in range(1000000):
        z.writestr("d%04d/f%07d.bin" % (i // 1000, i), (b"%d " % (i * 7919)) * 8)
PY
[ -f "$here/million.zip" ] || mv "$here/million.zip.part" "$here/million.zip"
if [ ! -f "$here/big.pak" ]; then
  mkdir -p "$here/big"
  # Compressible, varied bytes: the corpus's own files over and over.
  find "$corpus" -type f -size +64k | sort | head -200 | xargs cat | head -c 64M >"$here/piece" || true
  for _ in $(seq $((big_mib / 64))); do cat "$here/piece"; done >"$here/big/big.bin"
  rm "$here/piece"
  "$build/quorvane-pack" -q "$here/big.pak" "$here/big" >/dev/null
  (cd "$here/big" && zip -q -6 "$here/big.zip" big.bin)
  rm -rf "$here/big"
fi

# mount_with TOOL ARCHIVE: mounts at $mnt in the background; prints ms, or
# "over N s" when archivemount is cut.
mount_with() {
  local start
  start=$(now)
  if [ "$1" = quorvane ]; then
    "$build/quorvane-mount" "$2" "$mnt"
  else
    timeout "$limit" archivemount -o readonly "$2" "$mnt" || { echo "over $limit s"; return; }
  fi
  ms_since "$start"
}
unmount() { fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -u -z "$mnt"; }
# timed TOOL COMMAND...: prints the ms COMMAND took; archivemount's is cut
# after $limit s ("over N s").
timed() {
  local tool=$1 start
  shift
  start=$(now)
  if [ "$tool" = quorvane ]; then
    "$@"
  else
    timeout "$limit" "$@" || { echo "over $limit s"; return; }
  fi
  ms_since "$start"
}
# figure VALUES...: the median, or "over N s" when any run was cut.
figure() {
  if printf '%s\n' "$@" | grep -q over; then
    echo "over $limit s"
  else
    printf '%s\n' "$@" | median | sed 's/$/ ms/'
  fi
}

random_reads() {  # FILE COUNT: median ms of COUNT random 4 KiB reads, cache dropped per read
  python3 - "$1" "$2" <<'PY'
import os, random, statistics, sys, time
path, count = sys.argv[1], int(sys.argv[2])
fd = os.open(path, os.O_RDONLY)
size = os.fstat(fd).st_size
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_RANDOM)
rng = random.Random(1)
times = []
for _ in range(count):
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    offset = rng.randrange(0, size - 4096) // 4096 * 4096
    start = time.perf_counter()
    assert len(os.pread(fd, 4096, offset)) == 4096
    times.append((time.perf_counter() - start) * 1000)
print("%.2f" % statistics.median(times))
PY
}
first_read_at() {  # FILE FRACTION: ms of one 4 KiB read at FRACTION of the file
  python3 - "$1" "$2" <<'PY'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
offset = int(os.fstat(fd).st_size * float(sys.argv[2])) // 4096 * 4096
start = time.perf_counter()
os.pread(fd, 4096, offset)
print("%.1f" % ((time.perf_counter() - start) * 1000))
PY
}

echo "quorvane-mount: $(basename "$game_pak") $(du -m "$game_pak" | cut -f1) MB, big entry $big_mib MiB, $runs runs"
for tool in quorvane archivemount; do
  archive=$game_pak
  [ $tool = archivemount ] && archive=$here/game.zip
  mounts=() cps=() tars=()
  for _ in $(seq "$runs"); do
    mounts+=("$(mount_with $tool "$archive")")
    mountpoint -q "$mnt" || continue
    rm -rf "$out" && mkdir -p "$out"
    cps+=("$(timed $tool cp -r "$mnt/." "$out/")")
    unmount
    # Mounted afresh: the pages cp read stay in the kernel's cache while
    # mounted, and tar would read them from there.
    mount_with $tool "$archive" >/dev/null
    mountpoint -q "$mnt" || continue
    tars+=("$(timed $tool bash -c 'tar -cf - -C "$1" . | wc -c >/dev/null' - "$mnt")")
    unmount
    # One cut run says enough of a peer this slow.
    [ $tool = archivemount ] && printf '%s\n' "${cps[@]}" "${tars[@]}" | grep -q over && break
  done
  printf '%-13s game: mount %s, cp -r %s, tar | wc -c %s\n' "$tool" "$(figure "${mounts[@]}")" \
    "$(figure "${cps[@]}")" "$(figure "${tars[@]}")"
done
extracts=()
for _ in $(seq "$runs"); do
  rm -rf "$out" && mkdir -p "$out"
  start=$(now); "$build/quorvane" -q -C "$out" "$game_pak" >/dev/null; extracts+=("$(ms_since "$start")")
done
echo "quorvane      game: extracting $(printf '%s\n' "${extracts[@]}" | median) ms"
rm -rf "$out"

for tool in quorvane archivemount; do
  archive=$here/million.pak
  [ $tool = archivemount ] && archive=$here/million.zip
  million=()
  for _ in $(seq "$runs"); do
    million+=("$(mount_with $tool "$archive")")
    mountpoint -q "$mnt" && unmount
    [ $tool = archivemount ] && printf '%s\n' "${million[@]}" | grep -q over && break
  done
  printf '%-13s a million entries: mount %s\n' "$tool" "$(figure "${million[@]}")"
done

peak() { awk '/VmHWM/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$1/status"; }
resident() { awk '/VmRSS/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$1/status"; }

# The big entry, with the daemon in the foreground for its peak memory.
"$build/quorvane-mount" -f "$here/big.pak" "$mnt" & daemon=$!
until mountpoint -q "$mnt"; do sleep 0.01; done
echo "quorvane      big entry: first read at 90 % $(first_read_at "$mnt/big.bin" 0.9) ms," \
  "again $(first_read_at "$mnt/big.bin" 0.9) ms"
cat "$mnt/big.bin" >/dev/null
echo "quorvane      big entry, after one pass: 1000 random 4 KiB reads, median $(random_reads "$mnt/big.bin" 1000) ms"
tar -cf - -C "$mnt" . | wc -c >/dev/null
echo "quorvane      daemon peak memory (big entry): $(peak $daemon) (bound: 64 MiB + the 64 MiB cache)"
unmount; wait "$daemon"
"$build/quorvane-mount" -f "$here/million.pak" "$mnt" & daemon=$!
until mountpoint -q "$mnt"; do sleep 0.01; done
echo "quorvane      daemon memory (a million entries): mounted $(peak $daemon) at the peak, $(resident $daemon) held"
tar -cf - -C "$mnt" . | wc -c >/dev/null
echo "quorvane      daemon peak memory (a million entries, read whole): $(peak $daemon) (bound: 64 MiB + the 64 MiB cache)"
unmount; wait "$daemon"

timeout "$limit" archivemount -o readonly "$here/big.zip" "$mnt"
echo "archivemount  big entry: first read at 90 % $(timeout "$limit" python3 -c "
import os, sys, time
fd = os.open('$mnt/big.bin', os.O_RDONLY)
offset = int(os.fstat(fd).st_size * 0.9) // 4096 * 4096
start = time.perf_counter(); os.pread(fd, 4096, offset)
print('%.1f ms' % ((time.perf_counter() - start) * 1000))" || echo "over $limit s")"
# archivemount reads from the entry's start for every read that goes back:
# a few reads say enough.
echo "archivemount  big entry: 5 random 4 KiB reads, median $(timeout "$limit" bash -c "$(declare -f random_reads); random_reads '$mnt/big.bin' 5 | sed 's/$/ ms/'" || echo "over $limit s")"
unmount
