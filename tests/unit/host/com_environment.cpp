// The host tool's tests register and create COM classes, as the tool does after joining the
// multithreaded apartment in main; the test program joins it once for all tests.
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
