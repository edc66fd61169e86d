# common.sh: what the bench's part scripts share; sourced, not run.

fail() {
  echo "bench: FAILED: $*" >&2
  exit 1
}

# require FILE...: fails unless each is there (bench/run.sh makes them).
require() {
  local needed
  for needed in "$@"; do
    [ -e "$needed" ] || fail "$needed is missing: bench/run.sh makes it"
  done
}
