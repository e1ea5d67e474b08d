#!/usr/bin/env bash
# Set-up, then the product in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh native windows
echo "native build:  build/native"
echo "windows build: build/windows (ZAVOLFXAPO.dll in build/windows/server)"
