#!/usr/bin/env bash
# The APOProcess rows of the processing benchmark for both builds: apo_rows from build/native
# (the static libraries, glibc's memcpy as the floor) and apo_rows.exe from build/windows under
# Wine (ZAVOLFXAPO.dll loaded from its folder, Wine's memcpy as the floor), each pinned to one core,
# then the two side by side. Not part of the tests or CI: a run takes a minute or two, and Wine's
# figures only mean something beside the native ones of the same run.
#
#   bench/wine_bench.sh [--cpu N] [REPETITIONS]      defaults: core 2, 5 repetitions
set -euo pipefail
cd "$(dirname "$0")/.."
cpu=2
if [ "${1:-}" = "--cpu" ]; then
  [ $# -ge 2 ] || { echo "wine_bench.sh: --cpu needs a core number" >&2; exit 2; }
  cpu=$2
  shift 2
fi
repetitions=${1:-5}
case "$repetitions" in '' | *[!0-9]*) echo "wine_bench.sh: REPETITIONS must be a number" >&2; exit 2 ;; esac

for build in native windows; do
  [ -f "build/$build/CMakeCache.txt" ] || cmake --preset "$build" >/dev/null
  cmake --build "build/$build" --target apo_rows >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "native build, core $cpu:" >&2
taskset -c "$cpu" build/native/bench/apo_rows "$repetitions" >"$work/native"
echo "Windows build under Wine, core $cpu:" >&2
taskset -c "$cpu" cmake/wine-run.sh build/windows/wineprefix build/windows/bench/apo_rows.exe "$repetitions" |
  tr -d '\r' >"$work/windows"
cat "$work/native" "$work/windows"

# Side by side: each build's time per frame and ratio to its own memcpy floor, and Wine's time per
# frame over the native one.
echo
printf '%-28s %6s   %-17s   %-17s %7s\n' "" "" "native" "Wine" "Wine /"
printf '%-28s %6s   %9s %7s   %9s %7s %7s\n' case frames ns/frame ratio ns/frame ratio native
paste -d '|' <(grep '^APOProcess ' "$work/native" | grep -v ' of ') <(grep '^APOProcess ' "$work/windows" | grep -v ' of ') |
  awk -F'|' '{
    split($1, a, " +"); split($2, b, " +")
    printf "%-28s %6s   %9s %7s   %9s %7s %7.2f\n", a[1] " " a[2], a[3], a[5], a[9], b[5], b[9], (a[5] > 0 ? b[5] / a[5] : 0)
  }'
