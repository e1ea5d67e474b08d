#!/usr/bin/env bash
# lfxhost's figures: its real-time factor and APOProcess cost over a minute of 7.1 test
# signal rendered to stereo, and its peak memory (/usr/bin/time -v) on every path a file can take,
# for a short and a long input, to show that memory does not grow with the length: file to file,
# a pipe in, a pipe out, pipes both ways, and a 96 kHz mono input resampled and upmixed; and its
# wall time against sox and ffmpeg doing the same work.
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

# Wall seconds of one command.
wall() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

# One line: lfxhost's wall time, the other tool's, their ratio and whether it meets `limit`.
compare() {
    local what=$1 ours=$2 theirs=$3 limit=$4
    local ratio
    ratio=$(echo "$ours / $theirs" | bc -l)
    printf "  %-40s lfxhost %6.2f s, %6.2f s: %5.2fx (target at most %sx) %s\n" "$what" "$ours" "$theirs" "$ratio" \
        "$limit" "$(echo "$ratio <= $limit" | bc -l | sed 's/1/met/;s/0/NOT MET/')"
}

# lfxhost with its default settings against sox and ffmpeg doing the same conversion, all in this
# run, on 10-minute 48 kHz inputs (BENCH_SPEED_SECONDS to change): 7.1 24-bit to stereo with the
# fold-down's gains, 96 kHz mono to 48 kHz stereo, and float 7.1 to stereo with no components
# against cat of the same file. Outputs are 32-bit float, as lfxhost writes by default.
speed() {
    local seconds=${BENCH_SPEED_SECONDS:-600}
    command -v sox >/dev/null && command -v ffmpeg >/dev/null || { echo "  (needs sox and ffmpeg)"; return; }
    "$host" --generate 7.1 "$seconds" "$work/f71.wav"
    sox "$work/f71.wav" -b 24 "$work/s71.wav"
    sox -n -r 96000 -c 1 -b 24 "$work/m96.wav" synth "$seconds" sine 440 vol 0.5
    local left="0.3204*c0+0.2265*c2+0.2265*c4+0.2265*c6" right="0.3204*c1+0.2265*c2+0.2265*c5+0.2265*c7"
    local ours
    ours=$(wall "$host" -q "$work/s71.wav" "$work/out.wav")
    compare "7.1 24-bit to stereo vs sox" "$ours" "$(wall sox "$work/s71.wav" -b 32 -e floating-point \
        "$work/out.wav" remix 1v0.3204,3v0.2265,5v0.2265,7v0.2265 2v0.3204,3v0.2265,6v0.2265,8v0.2265)" 0.7
    compare "7.1 24-bit to stereo vs ffmpeg" "$ours" "$(wall ffmpeg -v error -y -i "$work/s71.wav" \
        -af "pan=stereo|c0=$left|c1=$right" -c:a pcm_f32le "$work/out.wav")" 1.0
    ours=$(wall "$host" -q "$work/m96.wav" "$work/out.wav")
    compare "96 kHz mono to 48 kHz stereo vs sox" "$ours" "$(wall sox "$work/m96.wav" -b 32 -e floating-point \
        "$work/out.wav" rate -h 48000 remix 1 1)" 0.7
    compare "96 kHz mono to 48 kHz stereo vs ffmpeg" "$ours" "$(wall ffmpeg -v error -y -i "$work/m96.wav" \
        -af "aresample=48000:resampler=soxr,pan=stereo|c0=c0|c1=c0" -c:a pcm_f32le "$work/out.wav")" 1.0
    compare "float 7.1, no components vs cat" "$(wall "$host" -q --no-components "$work/f71.wav" "$work/out.wav")" \
        "$(wall sh -c "cat '$work/f71.wav' > '$work/out.wav'")" 3
    rm -f "$work/f71.wav" "$work/s71.wav" "$work/m96.wav" "$work/out.wav"
}

echo "== speed against sox and ffmpeg, wall time of the same work in this run"
speed

echo "== peak memory in kB (Maximum resident set size), stereo 48 kHz input"
printf "%9s  %10s %10s %10s %10s %10s %10s\n" length file-file stdin-file pipe-file file-pipe pipe-pipe 96k-pipe
measure "$short"
measure "$long"
