// For the test programs of the tool: they create COM objects and register classes, as the tool
// does after joining the multithreaded apartment, so the program joins it once for all tests.
// Not part of the support library: a program links it by naming it among its sources, since
// nothing refers to it.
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
