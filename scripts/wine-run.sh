#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGUMENTS...]: runs a Windows program under
# wine in the wine prefix folder PREFIX, made on first use. The tests call
# it for every run, so it keeps wine quiet and keeps one wine server alive
# between runs: wine's first start costs seconds, a later one much less.
set -euo pipefail
export WINEPREFIX=$(realpath -m "$1")  # wine wants it absolute
shift
export WINEDEBUG=-all
# No Mono or Gecko: console programs need neither, and their installers
# would ask for a download.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64
# Debian's wine64 package keeps its programs out of PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

mkdir -p "$WINEPREFIX"
# Parallel runs share the prefix: one at a time makes it, and one at a time
# starts its server. Wine's programs must not inherit the lock (9>&-), or
# they would hold it as long as they live.
(
  flock 9
  if [ ! -f "$WINEPREFIX/.quorvane-ready" ]; then
    "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    # The server wineboot started stays a few seconds, then ends: a run
    # that came to it in that moment would lose its connection. Wait for
    # it to end, so that the lasting server below is the one runs use.
    "$wineserver" -w </dev/null >/dev/null 2>&1 9>&- || true
    touch "$WINEPREFIX/.quorvane-ready"
  fi
  # A server that outlives the last run by a minute serves the next runs
  # (status 2: one is running already). A new one gets wine's background
  # programs started here, away from this run's output: a program that
  # inherited the caller's pipes would keep them open after the run.
  if "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.lock"
exec "$wine" "$@"
