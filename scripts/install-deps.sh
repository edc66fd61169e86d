#!/usr/bin/env bash
# install-deps.sh [build]: installs the Debian packages that building and
# testing need, when any is missing; with "build", only what building the
# programs and their Linux tests needs. Safe to run again: it does nothing
# once everything is there.
set -euo pipefail

packages=(cmake ninja-build g++ zlib1g-dev libdeflate-dev libgtest-dev)
[ "${1:-}" = build ] || packages+=(
  # The fuzzers: clang and its libFuzzer and sanitizer runtimes.
  clang libclang-rt-14-dev
  # The Windows build: the mingw-w64 cross compiler, zlib for it, GoogleTest's
  # source (built with the cross compiler), and wine to run the tests.
  g++-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine64
)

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
