#!/usr/bin/env bash
# Set-up, then every test of every preset: native, native-sanitize, native-tsan and windows (Wine);
# then the release presets, built only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for p in native native-sanitize native-tsan windows; do
  echo "=== $p"
  scripts/build.sh "$p"
  ctest --preset "$p"
done
# The release presets (-O3) are built, not tested, so their warnings stay errors too.
echo "=== release builds"
scripts/build.sh native-release windows-release
echo "all tests passed"
