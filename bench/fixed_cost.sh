#!/usr/bin/env bash
# The direct path's fixed cost per APOProcess call, in instructions: callgrind counts the
# instructions inside CLfxApo::APOProcess (everything it calls included) for periods of 32 to 1024
# frames, and a straight-line fit of instructions per call over frames gives the cost per frame
# (the slope) and the cost of a call whatever its length (the intercept). Each count is the
# difference of two runs of 2000 and 4000 calls, so the host's set-up and its start-up fade, which
# run outside the measured calls, drop out.
#
#   bench/fixed_cost.sh [BUILD_DIR [IN [OUT]]]     defaults: build/native stereo stereo
set -euo pipefail
build=${1:-build/native}
in=${2:-stereo}
out=${3:-stereo}
bench="$build/bench/process_bench"
[ -x "$bench" ] || { echo "fixed_cost.sh: $bench not built (cmake --build $build --target process_bench)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "fixed_cost.sh: valgrind not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions inside APOProcess over COUNT calls of FRAMES frames.
count_instructions() {
  local frames=$1 count=$2 file="$work/callgrind.$1.$2"
  valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='CLfxApo::APOProcess*' \
    "$bench" --calls "$in" "$out" "$frames" "$count" >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$file"
}

echo "instructions per APOProcess call, $in -> $out (callgrind)"
printf '%8s %14s\n' frames per-call
points=""
for frames in 32 64 128 256 480 512 1024; do
  low=$(count_instructions "$frames" 2000)
  high=$(count_instructions "$frames" 4000)
  perCall=$(awk -v a="$low" -v b="$high" 'BEGIN { printf "%.1f", (b - a) / 2000 }')
  printf '%8s %14s\n' "$frames" "$perCall"
  points="$points $frames $perCall"
done
echo "$points" | awk '{
  n = NF / 2
  for (i = 1; i <= n; ++i) { x = $(2 * i - 1); y = $(2 * i); sx += x; sy += y; sxx += x * x; sxy += x * y }
  slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
  intercept = (sy - slope * sx) / n
  printf "fit over 32 to 1024 frames: %.1f instructions per call + %.3f per frame\n", intercept, slope
}'
