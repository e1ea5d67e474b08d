#!/usr/bin/env bash
# Checks that check-gtest-run.sh judges a run by its output as well as its status: each case is a
# program's exit status, its standard output and, after a second bar, what it writes to standard
# error after that, and whether the checker must accept it.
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
  "accept|0|$passed|lfxhost: warning: a line on standard error"
  "refuse|0|$passed|wine: Unhandled page fault on read access to 0000000000000008 at address 0000000140008E5A"
  "refuse|0|$passed|lfx/block_io.cpp:42:17: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'"
)
failures=0
for c in "${cases[@]}"; do
  expect=${c%%|*}
  rest=${c#*|}
  status=${rest%%|*}
  rest=${rest#*|}
  output=${rest%%|*}
  errors=""
  [ "$output" != "$rest" ] && errors=${rest#*|}
  if OUTPUT=$output ERRORS=$errors STATUS=$status "$checker" \
      bash -c 'printf "%s\n" "$OUTPUT"; [ -z "$ERRORS" ] || printf "%s\n" "$ERRORS" >&2; exit $STATUS' >/dev/null 2>&1; then
    got=accept
  else
    got=refuse
  fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: expected $expect, got $got for status $status, output: $output; standard error: $errors"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases judged right"
exit "$failures"
