// A program that must fail: ctest registers it with WILL_FAIL to prove that a crash fails the run in
// every preset, including under Wine, where a crashed program can end with status 0.
#include <gtest/gtest.h>

namespace {
int* volatile nowhere = nullptr;
}

// Checks nothing: writes through a null pointer on purpose.
TEST(RunnerProof, NullDereference) {
    *nowhere = 1;
    SUCCEED();
}
