#!/usr/bin/env bash
# Set-up, both builds, then the main job: a 7.1 test signal processed to stereo through the APO
# and the reference components by the offline host, natively and (the Windows build) under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh native windows
out=build/demo
mkdir -p "$out"
host=build/native/tools/lfxhost
settings=(--set PKEY_Lfx_StereoOutEnable=1 --set PKEY_Lfx_MultiOutEnable=1 --set PKEY_Lfx_Component3Enable=1)

echo "== generating a 10 s 7.1 test signal: $out/test-7.1.wav"
"$host" --generate 7.1 10 "$out/test-7.1.wav"

echo "== processing it to stereo (native build), switching the downmixer at 5 s"
"$host" "${settings[@]}" --change-at 5 PKEY_Lfx_StereoOutSelect=1 --compensate-latency \
  "$out/test-7.1.wav" "$out/stereo.wav"

echo "== the same through ZAVOLFXAPO.dll and lfxhost.exe under Wine"
cmake/wine-run.sh build/windows/wineprefix build/windows/tools/lfxhost.exe "${settings[@]}" \
  --change-at 5 PKEY_Lfx_StereoOutSelect=1 --compensate-latency \
  "$out/test-7.1.wav" "$out/stereo-windows.wav"

echo
echo "results:"
echo "  $out/stereo.wav, $out/stereo-windows.wav   processed output"
echo "  build/windows/server/ZAVOLFXAPO.dll         the APO (register with: regsvr32 ZAVOLFXAPO.dll)"
echo "  build/windows/components/ZAVOFXCOMPONENTS.dll  the reference components"
echo "  build/windows/tools/lfxhost.exe, build/native/tools/lfxhost   the offline host"
