// The checks create COM objects and register the enumerator class, as the tool does after
// joining the multithreaded apartment; the test program joins it once for all tests.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class ComEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

const auto* const kComEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
