#!/usr/bin/env bash
# install-deps.sh [build|bench]: installs the Debian packages that building
# and testing need, when any is missing; with "build", only what building the
# programs and their Linux tests needs; with "bench", that and the tools the
# benchmark (bench/run.sh) compares against and times with. Safe to run
# again: it does nothing once everything is there.
set -euo pipefail

packages=(cmake ninja-build g++ zlib1g-dev libdeflate-dev libisal-dev libgtest-dev
  # The Python module and its tests.
  python3 python3-pytest
  # mypy, whose --strict and stubtest the type tests run.
  mypy
  # pip and venv, with which the package test builds the wheel and installs
  # it into fresh environments.
  python3-pip python3-venv
  # pkg-config, with which the package test builds a C program against the
  # installed library (and the build finds libfuse3).
  pkgconf
  # quorvane-mount: FUSE's library and fusermount3, for it and its tests.
  fuse3 libfuse3-dev)
case "${1:-}" in
  build) ;;
  bench) packages+=(
    # The peers (bsdtar, 7z, unzip, tar; zip and pigz for packing), zip to
    # make their archives, and GNU time for wall time, CPU time and peak
    # memory.
    libarchive-tools p7zip-full unzip zip tar time pigz
    # bench/mount.sh: archivemount, the mount quorvane-mount is timed against.
    archivemount
  ) ;;
  *) packages+=(
    # The formatting check.
    clang-format
    # jq, for the README's pipeline example that reads the JSON listing.
    jq
    # The fuzzers: clang and its libFuzzer and sanitizer runtimes.
    clang libclang-rt-14-dev
    # The Windows build: the mingw-w64 cross compiler, zlib for it, GoogleTest's
    # source (built with the cross compiler), and wine to run the tests.
    g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine64
  ) ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
