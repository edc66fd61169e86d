#!/usr/bin/env bash
# check-layers.sh: checks that the source folders include each other one way
# only: the programs (driver/, pack/) over the shared code (console/,
# extract/) over the format (pak/) over the system (platform/). Neither
# program includes the other, and the format library holds no compression
# library and no code addresses. Prints every include that breaks this and
# fails; prints nothing otherwise. Tests (*_test.cc) may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case "$1" in
    platform) echo "platform" ;;
    pak) echo "pak" ;;
    console) echo "console pak platform" ;;
    extract) echo "extract pak platform" ;;
    driver) echo "driver console extract pak platform" ;;
    pack) echo "pack console extract pak platform" ;;
  esac
}

status=0
for folder in platform pak console extract driver pack; do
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
exit "$status"
