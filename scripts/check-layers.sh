#!/usr/bin/env bash
# check-layers.sh: checks that the source folders include each other one way
# only: the fronts (the programs extractor/ and packer/, and the library
# library/, its headers in include/quorvane/) over the runs (core/), over
# the shared code (extract/ over codec/; text/) over the format (pak/) over
# the system (platform/); quorvane-mount (mount/) is a front like the
# programs, over core/ and console/; console/, what the fronts say, over core/ for its
# records' words. core/ includes no front and nothing that prints; neither
# program includes the other, the packer does not include the extraction
# pipeline (extract/), the library no program (but extractor/, until its
# extracting moves to core/ too), and the format library holds no
# compression library and no code addresses. The build holds the same
# rooms (one library each, seeing only the rooms it links); this also
# covers the tests' exceptions and what the libraries cannot tell apart.
# Prints every include that breaks this and fails; prints nothing
# otherwise. Tests (*_test.cc) may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case "$1" in
    platform) echo "platform" ;;
    pak) echo "pak platform" ;;
    text) echo "text" ;;
    codec) echo "codec pak platform" ;;
    console) echo "console core text pak platform" ;;
    extract) echo "extract codec pak platform" ;;
    core) echo "core extract codec text pak platform" ;;
    extractor) echo "extractor core console text extract codec pak platform" ;;
    packer) echo "packer core console text codec pak platform" ;;
    mount) echo "mount core console text pak platform" ;;
    library) echo "library quorvane core console text extract codec pak platform" ;;
  esac
}

status=0
for folder in platform pak text codec console extract core extractor packer mount library; do
  permitted=" $(allowed "$folder") "
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    if [[ -n $included && $permitted != *" $included "* ]]; then
      echo "$file: $folder/ must not include $included/: ${line#*:}"
      status=1
    fi
  done < <(grep -H '#include "' "$folder"/*.cc "$folder"/*.h 2>/dev/null | grep -v '_test\.cc:' || true)
done
while IFS= read -r line; do
  echo "${line%%:*}: the format library does no compression and knows no code addresses: ${line#*:}"
  status=1
done < <(grep -H -E '#include (<zlib\.h>|<libdeflate\.h>|<isa-l|"platform/fault\.h")' pak/*.cc pak/*.h |
  grep -v '_test\.cc:' || true)
# The library's public headers stand alone: they include each other and
# the standard library, nothing of the rooms behind them.
while IFS= read -r line; do
  echo "${line%%:*}: a public header includes only quorvane/ and the standard library: ${line#*:}"
  status=1
done < <(grep -H '#include "' include/quorvane.h include/quorvane/*.h | grep -v '#include "quorvane/' || true)
exit "$status"
