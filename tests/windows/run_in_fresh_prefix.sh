#!/usr/bin/env bash
# Runs a Windows test program under Wine in a prefix created afresh for this run.
# Usage: run_in_fresh_prefix.sh WINE_RUN PREFIX PROGRAM [ARGS...]
set -euo pipefail
runner=$1
prefix=$2
shift 2
if [ -d "$prefix" ]; then
  # Let the previous run's Wine server end before its prefix goes.
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  rm -rf "$prefix"
fi
exec "$runner" "$prefix" "$@"
