// A program that must fail: ctest registers it with WILL_FAIL to prove that a failed assertion fails
// the run in every preset.
#include <gtest/gtest.h>

// Checks nothing: fails on purpose.
TEST(RunnerProof, FailingAssertion) { EXPECT_EQ(1, 2); }
