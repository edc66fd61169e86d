#!/usr/bin/env bash
# windows_wheel_test.sh DLL C_TOUR EMULATOR...: makes the Windows wheel from
# the cross-built DLL (python/packaging/make_windows_wheel.py, as
# scripts/release-windows.sh does) and checks it as far as this system can
# without a Windows Python: its name, tag, metadata and RECORD, the package
# and DLL it holds; that pip refuses it for this system and installs it
# for 64-bit Windows into a folder; and that the DLL it installed serves
# the C tour (examples/c_tour.c, built as C_TOUR) lying beside it, run by
# EMULATOR (wine).
set -euo pipefail
dll=$1
c_tour=$2
shift 2
source_dir=$(realpath "$(dirname "$0")/..")
python=${PYTHON:-python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
offline=(--no-index --no-deps --disable-pip-version-check --quiet)

version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
wheel=$("$python" "$source_dir/python/packaging/make_windows_wheel.py" "$dll" "$scratch/wheels")
"$python" "$source_dir/tests/check_wheel.py" "$wheel" "$version" py3-none-win_amd64 "$source_dir" quorvane.dll

if "$python" -m pip install "${offline[@]}" --target "$scratch/here" "$wheel" 2>/dev/null; then
  echo "pip installed the Windows wheel for this system"
  exit 1
fi
"$python" -m pip install "${offline[@]}" --platform win_amd64 --only-binary=:all: --target "$scratch/windows" \
  "$wheel"
package=$scratch/windows/quorvane
cmp "$package/quorvane.dll" "$dll" || { echo "the installed quorvane.dll is not the build's"; exit 1; }
[ -f "$package/__init__.py" ] && [ -f "$scratch/windows/quorvane-$version.dist-info/RECORD" ] ||
  { echo "pip did not install the package"; exit 1; }

cp "$c_tour" "$package/"
"$source_dir/tests/c_tour_test.sh" "$source_dir/samples/sample-zlib.pak" "$@" "$package/$(basename "$c_tour")"
