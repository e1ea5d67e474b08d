#!/usr/bin/env bash
# Runs `lfxhost.exe check --only module` from a folder whose path is longer than MAX_PATH, the
# program and ZAVOLFXAPO.dll copied there: the program must find the module beside itself. (The
# program is started from the shell, by its Unix path: cmd.exe and CreateProcess under Wine cannot
# start a program at such a path.)
# Usage: long_path_test.sh WINE_RUN PREFIX PROGRAM WORK_DIR
set -euo pipefail
wine_run=$1
prefix=$2
program=$3
work=$4
rm -rf "$work"
folder=$work/$(printf 'a%.0s' {1..100})/$(printf 'b%.0s' {1..100})/$(printf 'c%.0s' {1..100})
mkdir -p "$folder"
cp "$program" "$(dirname "$program")/ZAVOLFXAPO.dll" "$folder/"
status=0
(cd "$folder" && "$wine_run" "$prefix" ./lfxhost.exe check --only module) >"$work/out.txt" 2>"$work/err.txt" || status=$?
if [ $status -ne 0 ] || ! grep -q '^PASS  module: ' "$work/out.txt"; then
  echo "FAILED: lfxhost.exe in a folder of ${#folder} characters (status $status)"
  cat "$work/out.txt" "$work/err.txt"
  exit 1
fi
echo "ok: lfxhost.exe in a folder of ${#folder} characters finds ZAVOLFXAPO.dll beside itself"
