#!/usr/bin/env bash
# lfxhost's figures: its real-time factor and APOProcess cost over a minute of 7.1 test
# signal rendered to stereo, and its peak memory (/usr/bin/time -v) on every path a file can take,
# for a short and a long input, to show that memory does not grow with the length: file to file,
# a pipe in, a pipe out, pipes both ways, and a 96 kHz mono input resampled and upmixed.
# The file-to-file runs need twice the long input's size in temporary disk space (about 2.8 GB
# for the default hour), removed at the end; the pipe runs need none.
# Usage: bench/lfxhost_bench.sh [PATH-TO-LFXHOST] [LONG-SECONDS]
#        (defaults: build/native/tools/lfxhost, 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/native/tools/lfxhost}
long=${2:-3600}
short=60
[ -x /usr/bin/time ] || { echo "needs GNU time as /usr/bin/time (Debian package: time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== one minute of 7.1 to stereo, reference components"
"$host" --generate 7.1 60 "$work/minute.wav"
"$host" "$work/minute.wav" "$work/minute-out.wav" | grep -E "^(real-time factor|APOProcess|latency)"
rm -f "$work/minute.wav" "$work/minute-out.wav"

# Peak resident memory of the lfxhost process that is timed, in kB.
peak() { grep "Maximum resident set size" "$1" | awk '{print $NF}'; }

# Peak memory of each path for an input of `seconds`; the last column is a 96 kHz input (the
# test signal resampled by a first lfxhost), converted back to 48 kHz by the one measured.
measure() {
    local seconds=$1
    local in="$work/in-$seconds.wav"
    "$host" --generate stereo "$seconds" "$in"
    /usr/bin/time -v "$host" --quiet "$in" "$work/out.wav" 2>"$work/t1"
    /usr/bin/time -v "$host" --quiet - "$work/out.wav" <"$in" 2>"$work/t2"
    cat "$in" | /usr/bin/time -v "$host" --quiet - "$work/out.wav" 2>"$work/t3"
    /usr/bin/time -v "$host" --quiet "$in" - 2>"$work/t4" | cat >/dev/null
    "$host" --generate stereo "$seconds" - | /usr/bin/time -v "$host" --quiet - - 2>"$work/t5" | cat >/dev/null
    "$host" --generate stereo "$seconds" - | "$host" --quiet --no-components --output-rate 96000 - - |
        /usr/bin/time -v "$host" --quiet - - 2>"$work/t6" | cat >/dev/null
    rm -f "$in" "$work/out.wav"
    printf "%7s s  %10s %10s %10s %10s %10s %10s\n" "$seconds" "$(peak "$work/t1")" "$(peak "$work/t2")" \
        "$(peak "$work/t3")" "$(peak "$work/t4")" "$(peak "$work/t5")" "$(peak "$work/t6")"
}

echo "== peak memory in kB (Maximum resident set size), stereo 48 kHz input"
printf "%9s  %10s %10s %10s %10s %10s %10s\n" length file-file stdin-file pipe-file file-pipe pipe-pipe 96k-pipe
measure "$short"
measure "$long"
