#!/usr/bin/env bash
# The host tool's figures for the demo: its real-time factor and APOProcess cost over a minute of
# 7.1 test signal rendered to stereo, and its peak memory over a one-hour stereo file, which shows
# that memory stays flat whatever the length (the reader and writer work one period at a time).
# The hour takes about 2.8 GB of temporary disk space (input and output), removed at the end.
# Usage: bench/lfxhost_bench.sh [PATH-TO-LFXHOST]   (default: build/native/tools/lfxhost)
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/native/tools/lfxhost}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== one minute of 7.1 to stereo, reference components"
"$host" --generate 7.1 60 "$work/minute.wav"
"$host" "$work/minute.wav" "$work/minute-out.wav" | grep -E "^(real-time factor|APOProcess|latency)"

echo "== one hour of stereo: peak memory"
"$host" --generate stereo 3600 "$work/hour.wav"
/usr/bin/time -v "$host" "$work/hour.wav" "$work/hour-out.wav" 2>"$work/time.txt" | grep -E "^real-time factor"
grep -E "Maximum resident set size|Elapsed \(wall clock\)" "$work/time.txt"
