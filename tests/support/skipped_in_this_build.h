// A test that can run in one build only keeps its name in the other, where it is listed and skipped
// with the reason. Both builds of a portable test program then list the same tests, and a test lost
// in one build shows up as a difference between the lists (see tests/compare_test_lists.sh).
#pragma once

#include <gtest/gtest.h>

#define SKIPPED_IN_THIS_BUILD(test_macro, suite, name, reason) \
    test_macro(suite, name) { GTEST_SKIP() << reason; }

// Why the tests of failure paths are native only: the Linux stand-ins inject the failures (access
// denied, a failing registry call, a lock that cannot be created) that Wine cannot be made to give.
#define NEEDS_STAND_INS "provokes a failure that only the Linux stand-ins can inject"
