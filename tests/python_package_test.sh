#!/usr/bin/env bash
# python_package_test.sh BUILD SOURCE: the Python module as a Python user
# gets it, with no network. `pip wheel SOURCE` makes one wheel, tagged for
# every Python 3 of this platform, that carries the library and every
# shared object it needs beyond the system's own; it installs into a fresh
# venv of each Python version 3.9 or later found here (python3,
# /usr/bin/python3, pyenv's), where it is that Python's, has the programs' version, loads
# and reads an archive, is listed by pip and uninstalled by it. Then plain
# `pip install SOURCE`, with pip's build isolation, into a venv; and the
# source archive holds the source and no build folder.
#
# The library is built in BUILD/python-wheel-build, kept between runs
# (pip's --config-settings build-dir), so that a run after the first
# rebuilds only what changed.
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
tests=$source_dir/tests
python=${PYTHON:-python3}
sample=$source_dir/samples/sample-zlib.pak
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
offline=(--no-index --no-deps --disable-pip-version-check --quiet)
build_dir=(--config-settings "build-dir=$build/python-wheel-build")

version=$("$build/quorvane" --version | tr -d "\r" | sed -n "s/^quorvane //p")
[ -n "$version" ] || { echo "quorvane --version gives no version"; exit 1; }

"$python" -m pip wheel "${offline[@]}" --no-build-isolation "${build_dir[@]}" -w "$scratch/wheels" \
  "$source_dir"
wheels=("$scratch"/wheels/*.whl)
[ ${#wheels[@]} -eq 1 ] || { echo "pip wheel made ${wheels[*]}"; exit 1; }
wheel=${wheels[0]}
platform=$("$python" -c 'import sysconfig, re; print(re.sub(r"\W", "_", sysconfig.get_platform()))')
"$python" "$tests/check_wheel.py" "$wheel" "$version" "py3-none-$platform" "$source_dir" \
  "libquorvane.so.${version%%.*}" 'lib[-\w+]+\.so\.\d+'

# The library needs nothing that the wheel does not carry but the C
# library: libdeflate and the C++ runtime are inside it, a codec it loads
# (ISA-L) lies beside it and is found there.
mkdir "$scratch/unpacked"
"$python" -m zipfile -e "$wheel" "$scratch/unpacked"
package=$scratch/unpacked/quorvane
needs=$(ldd "$package/libquorvane.so.${version%%.*}")
outside=$(grep '=>' <<<"$needs" | grep -v "=> $package/" | grep -vE '^\s*(libc|libm)\.so\.' || true)
if [ -n "$outside" ]; then
  printf 'the library loads from outside the wheel:\n%s\n' "$outside"
  exit 1
fi
for carried in "$package"/lib*.so.*; do
  [ "$(basename "$carried")" = "libquorvane.so.${version%%.*}" ] && continue
  grep -q "$(basename "$carried") => $package/" <<<"$needs" ||
    { echo "the wheel carries $(basename "$carried"), which the library does not load"; exit 1; }
done

# One Python 3 of each version at hand that the wheel is for, the one
# that built it first.
candidates=("$python" /usr/bin/python3)
if command -v pyenv >/dev/null; then
  candidates+=("$(pyenv root)"/versions/*/bin/python3)
fi
seen=" "
for candidate in "${candidates[@]}"; do
  [ -x "$candidate" ] || continue
  minor=$("$candidate" -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null) || continue
  "$candidate" -c 'import sys; sys.exit(sys.version_info < (3, 9))' || continue
  case "$seen" in *" $minor "*) continue ;; esac
  seen+="$minor "
  interpreter=$candidate

  venv=$scratch/venv-$minor
  [ -n "${first_venv:-}" ] || first_venv=$venv
  "$candidate" -m venv "$venv"
  "$venv/bin/python" -m pip install "${offline[@]}" "$wheel"
  "$venv/bin/python" "$tests/python_package_probe.py" "$sample" "$version"
  listed=$("$venv/bin/python" -m pip list --disable-pip-version-check --format=freeze)
  grep -qx "quorvane==$version" <<<"$listed" || { echo "$interpreter: pip does not list quorvane==$version"; exit 1; }
  "$venv/bin/python" -m pip uninstall --quiet --disable-pip-version-check -y quorvane
  if "$venv/bin/python" -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("quorvane") is None)' ||
    [ -n "$(find "$venv/lib" -name 'libquorvane*' -o -name 'quorvane*dist-info')" ]; then
    echo "$interpreter: pip uninstall left quorvane behind"
    exit 1
  fi
done

# What a user runs in the source folder, build isolation included: it
# needs nothing downloaded. Into the first venv, where the wheel was
# installed and uninstalled.
(cd "$source_dir" && "$first_venv/bin/python" -m pip install "${offline[@]}" "${build_dir[@]}" .)
"$first_venv/bin/python" "$tests/python_package_probe.py" "$sample" "$version"

# The source archive (PEP 517's other build) holds the source as git
# knows it, and no build folder.
sdist=$(cd "$source_dir" && "$python" -c '
import sys
sys.path.insert(0, "python/packaging")
import quorvane_build
print(quorvane_build.build_sdist(sys.argv[1]))' "$scratch")
listing=$(tar tzf "$scratch/$sdist")
for file in PKG-INFO pyproject.toml CMakeLists.txt python/quorvane/__init__.py python/packaging/quorvane_build.py \
  include/quorvane.h samples/sample-zlib.pak; do
  grep -qx "quorvane-$version/$file" <<<"$listing" || { echo "$sdist lacks $file"; exit 1; }
done
if grep -E "^quorvane-$version/(build|dist)" <<<"$listing"; then
  echo "$sdist holds the files above, from a build"
  exit 1
fi
