#!/usr/bin/env bash
# Runs a GoogleTest program (with whatever runner precedes it) and passes only when the run proves
# itself: exit status 0, gtest's "[  PASSED  ]" summary present, no "[  FAILED  ]" line and no
# crash report. Under Wine an unhandled exception can end a process with status 0, so the status
# alone says nothing.
# Usage: check-gtest-run.sh COMMAND [ARGS...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
fail() { echo "check-gtest-run: $1" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '^\[  FAILED  \]' "$log" && fail "failed tests reported"
grep -qE 'Unhandled exception|wine: Unhandled|^Backtrace:|AddressSanitizer|ThreadSanitizer|runtime error:' "$log" &&
  fail "crash or sanitizer report in the output"
grep -q '^\[  PASSED  \]' "$log" || fail "no \"[  PASSED  ]\" summary: the program did not finish its run"
exit 0
