#!/usr/bin/env bash
# Builds a fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) into build/fuzz/TARGET and
# runs it for SECONDS. Exits non-zero on any crash, leak, sanitizer report or failed check; the
# input that caused it is kept in build/fuzz/TARGET/artifacts.
# Usage: fuzz/run.sh TARGET SECONDS   (TARGET: wave_reader, registry_script, media_format or
#        inf_package)
#        fuzz/run.sh SECONDS          (the wave reader)
set -euo pipefail
if [ $# -eq 1 ]; then
  set -- wave_reader "$1"
fi
target_name=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)

# The sources of each target beside its own file fuzz/TARGET_fuzz.cpp.
case $target_name in
  wave_reader) sources=("$root"/wave/*.cpp "$root/platform/cpu_features.cpp") ;;
  registry_script) sources=("$root/server/registry_script.cpp" "$root"/platform/portable/*.cpp "$root/platform/guids.cpp") ;;
  media_format)
    sources=("$root"/apo/*.cpp "$root"/lfx/*.cpp "$root"/lfx/kernels/*.cpp "$root"/platform/*.cpp "$root"/platform/portable/*.cpp)
    for source in "$root"/server/*.cpp; do
      [ "$source" = "$root/server/dll_main.cpp" ] || sources+=("$source")
    done ;;
  # The INF writer and its checks, with the tests' independent INF reader.
  inf_package)
    sources=("$root"/tools/inf/inf_package.cpp "$root"/tools/inf/inf_strings.cpp "$root"/tools/inf/inf_identifiers.cpp
             "$root"/tools/inf/effect_slot.cpp "$root"/tools/wide_string.cpp "$root"/tools/audio_format.cpp
             "$root"/tools/property_keys.cpp "$root"/tests/unit/inf/inf_reader.cpp "$root"/lfx/setting_table.cpp
             "$root"/lfx/property_keys.cpp "$root"/platform/*.cpp "$root"/platform/portable/*.cpp) ;;
  *) echo "fuzz/run.sh: unknown target $target_name" >&2; exit 2 ;;
esac

out=$root/build/fuzz/$target_name
mkdir -p "$out/corpus" "$out/artifacts" "$out/objects"
# Runs of the same target share its folder, so one at a time.
exec 9>"$out/.lock"
flock 9

# The server's sources take the registry scripts from a header that the CMake build generates from
# the .rgs files; the same is written here.
mkdir -p "$out/include/zavo_server"
{
  echo '#pragma once'
  for n in 101 102; do
    printf 'inline constexpr char kRegistryScript%s[] = R"zavo(%s)zavo";\n' "$n" "$(cat "$root/server/zavolfxapo_$n.rgs")"
  done
} > "$out/include/zavo_server/registry_scripts.h.new"
if ! cmp -s "$out/include/zavo_server/registry_scripts.h.new" "$out/include/zavo_server/registry_scripts.h"; then
  mv "$out/include/zavo_server/registry_scripts.h.new" "$out/include/zavo_server/registry_scripts.h"
else
  rm "$out/include/zavo_server/registry_scripts.h.new"
fi

flags=(-std=c++20 -O1 -g -ffp-contract=off -Wall -Wextra -Werror -fno-omit-frame-pointer
       -fsanitize=address,undefined -fno-sanitize-recover=all -I"$root" -I"$out/include")
# Any header newer than an object rebuilds it: coarse, but the targets are small.
newest_header=$(find "$root/platform" "$root/apo" "$root/lfx" "$root/server" "$root/wave" "$root/tools" \
                  "$root/tests/unit/inf" "$out/include" -name '*.h' \
                  -printf '%T@ %p\n' | sort -n | tail -1 | cut -d' ' -f2)
objects=()
pids=()
for source in "${sources[@]}" "$root/fuzz/${target_name}_fuzz.cpp"; do
  relative=${source#"$root"/}
  object=$out/objects/${relative//\//_}.o
  objects+=("$object")
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || [ "$newest_header" -nt "$object" ]; then
    if [ ${#pids[@]} -ge 4 ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object" &
    pids+=($!)
  fi
done
for pid in "${pids[@]+"${pids[@]}"}"; do wait "$pid"; done
target=$out/${target_name}_fuzz
clang++ "${flags[@]}" -fsanitize=fuzzer "${objects[@]}" -lpthread -o "$target"

python3 "$root/fuzz/make_seeds.py" "$target_name" "$out/seeds"
# New inputs go to the first folder, which persists between runs; the seeds are read only.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/fuzz/$target_name.dict" -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
