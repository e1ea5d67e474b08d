#!/usr/bin/env bash
# Fetches and unpacks the Debian source package of a library the Windows build cross-compiles, into
# build/debian-source/PACKAGE, once; prints that folder. Adds deb-src entries for the suites apt is
# already configured with, if there are none yet. Runs as root or with sudo.
# Usage: scripts/debian-source.sh PACKAGE
set -euo pipefail
package=${1:?usage: scripts/debian-source.sh PACKAGE}
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$root/build/debian-source/$package
if [ -f "$dest/.unpacked" ]; then
  echo "$dest"
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# The source entries mirror the binary ones, so the sources come from where the packages come from.
has_sources() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_sources; then
  list=/etc/apt/sources.list.d/zavo-deb-src
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    cat /etc/apt/sources.list.d/*.sources | sed -E 's/^Types:.*/Types: deb-src/' | $sudo tee "$list.sources" >/dev/null
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | $sudo tee "$list.list" >/dev/null
  fi
  $sudo apt-get update -qq
fi
command -v dpkg-source >/dev/null ||
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends dpkg-dev </dev/null >&2

mkdir -p "$root/build"
work=$(mktemp -d "$root/build/.debian-source.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq "$package" >&2)
unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -n "$unpacked" ] || { echo "debian-source: apt-get source $package unpacked nothing" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$unpacked" "$dest"
touch "$dest/.unpacked"
echo "$dest"
