#!/usr/bin/env bash
# Checks that check-gtest-run.sh judges a run by its output as well as its status: each case is a
# program's output and exit status, and whether the checker must accept it.
set -u
checker=$(dirname "$0")/../../cmake/check-gtest-run.sh
passed='[==========] 1 test from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.'
cases=(
  "accept|0|$passed"
  "refuse|0|[  FAILED  ] Suite.Case (0 ms)
$passed"
  "refuse|0|[==========] Running 3 tests from 1 test suite."
  "refuse|0|$passed
wine: Unhandled page fault on read access to 0000000000000008 at address 0000000140008E5A"
  "refuse|0|Unhandled exception: page fault on read access to 0x0000000000000008 in 64-bit code
$passed"
  "refuse|0|$passed
==1==ERROR: AddressSanitizer: heap-use-after-free"
  "refuse|1|$passed"
)
failures=0
for c in "${cases[@]}"; do
  expect=${c%%|*}
  rest=${c#*|}
  status=${rest%%|*}
  output=${rest#*|}
  if OUTPUT=$output STATUS=$status "$checker" bash -c 'printf "%s\n" "$OUTPUT"; exit $STATUS' >/dev/null 2>&1; then
    got=accept
  else
    got=refuse
  fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: expected $expect, got $got for status $status and output: $output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases judged right"
exit "$failures"
