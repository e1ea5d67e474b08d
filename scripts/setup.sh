#!/usr/bin/env bash
# Installs what the project needs on Debian 12, only what is missing. Runs as root or with sudo.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64 libwine-dev
  clang libclang-rt-14-dev
  libswresample-dev
  libsoxr-dev dpkg-dev
  python3
  libkissfft-dev
  osslsigncode openssl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
# The Windows build cross-compiles KissFFT (for lfxhost measure) and libsoxr (the tool's resampler)
# from their Debian source packages.
for source in kissfft libsoxr; do
  "$(dirname "$0")/debian-source.sh" "$source" >/dev/null
done
