#!/usr/bin/env bash
# Builds the wave reader's fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) into
# build/fuzz and runs it for SECONDS. Exits non-zero on any crash, leak, sanitizer report or
# failed check; the input that caused it is kept in build/fuzz/artifacts.
# Usage: fuzz/run.sh SECONDS
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fuzz
mkdir -p "$out/corpus" "$out/artifacts"

# Builds from several trees may run this at once; they share build/fuzz, so one at a time.
exec 9>"$out/.lock"
flock 9

target=$out/wave_reader_fuzz
sources=("$root"/wave/*.cpp "$root/fuzz/wave_reader_fuzz.cpp")
if [ ! -x "$target" ] || [ -n "$(find "${sources[@]}" "$root"/wave/*.h -newer "$target")" ]; then
  clang++ -std=c++20 -O1 -g -ffp-contract=off -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$root" "${sources[@]}" -o "$target"
fi

python3 "$root/fuzz/make_seeds.py" "$out/seeds"
# New inputs go to the first folder, which persists between runs; the seeds are read only.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/fuzz/wave.dict" -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
