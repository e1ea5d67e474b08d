#!/usr/bin/env bash
# Checks that every portable test program lists the same tests under Wine as natively: a test that
# one build loses or skips without saying so shows up as a difference. Needs the native build's
# programs; without them the check is skipped (status 77).
# Usage: compare_test_lists.sh NATIVE_TESTS_DIR WINE_RUN PREFIX WINDOWS_TESTS_DIR PROGRAM...
set -uo pipefail
native=$1 runner=$2 prefix=$3 windows=$4
shift 4
# Full test names, one a line, without parameter values (they print pointers).
names() { tr -d '\r' | awk '/^Running main/ { next } /^[^ ]/ { suite = $1; next } { print suite $1 }' | sort; }
differences=0
for program in "$@"; do
  if [ ! -x "$native/$program" ]; then
    echo "no native build of $program in $native: nothing to compare"
    exit 77
  fi
  if ! diff <("$native/$program" --gtest_list_tests | names) \
            <("$runner" "$prefix" "$windows/$program.exe" --gtest_list_tests 2>/dev/null | names) \
            > >(sed "s|^|$program: |"); then
    differences=$((differences + 1))
  fi
done
[ "$differences" -eq 0 ] && echo "$# programs list the same tests in both builds"
exit "$differences"
