#!/usr/bin/env bash
# Set-up, then every test of every preset: native, native-sanitize, native-tsan and windows (Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for p in native native-sanitize native-tsan windows; do
  echo "=== $p"
  scripts/build.sh "$p"
  ctest --preset "$p"
done
echo "all tests passed"
