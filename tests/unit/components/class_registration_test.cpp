/*
 * Registers the component classes for a module path, reads the resulting entries back through the
 * plain registry calls under HKEY_CLASSES_ROOT, and checks that unregistering clears them. The
 * fixture unregisters after each test, and outside Windows builds it also starts each one from an
 * empty in-memory registry. The helpers turn a component number into its key path and a missing
 * value into a marker text.
 */
#include <gtest/gtest.h>

#include <string>

#include "component_harness.h"
#include "components/class_registration.h"
#include "tests/support/skipped_in_this_build.h"

namespace component_tests {
namespace {

const WCHAR* const kModulePath = WIDE("C:\\Program Files\\Zavo\\ZAVOFXCOMPONENTS.dll");

using WideString = std::basic_string<WCHAR>;

WideString ClassKey(int n, const WCHAR* below = nullptr) {
    WCHAR guid[39];
    // A braced GUID is 38 characters, so 39 leaves room for exactly the terminator.
    StringFromGUID2(ComponentClassId(n), guid, 39);
    WideString path = WIDE("CLSID\\");
    path += guid;
    if (below != nullptr) path += below;
    return path;
}

bool KeyExists(const WideString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The string value `name` (null for the default) of `path`, or "<missing>".
WideString StringValue(const WideString& path, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return WIDE("<missing>");
    WCHAR data[512] = {};
    DWORD type = 0;
    // The last element is withheld from the query and stays zero, so a value stored without a
    // terminator still ends inside the array. Longer values fail the query and read as missing.
    DWORD size = sizeof(data) - sizeof(WCHAR);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return WIDE("<missing>");
    return WideString(data);
}

class ComponentRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        portable::registry::Reset();
#endif
    }
    // Runs even when an ASSERT ends the test early, so entries don't outlive the test in a real
    // registry.
    void TearDown() override { refcomp::UnregisterComponentClasses(); }
};

// Checks that registration writes the class and server entries and unregistration removes them.
TEST_F(ComponentRegistryTest, WritesAndRemovesTheClassEntries) {
    ASSERT_EQ(S_OK, refcomp::RegisterComponentClasses(kModulePath));
    for (int n = 1; n <= kComponentCount; ++n) {
        // Both checks are needed: the marker for a missing value is itself not empty, so the
        // second alone would pass without a key.
        EXPECT_NE(WideString(WIDE("<missing>")), StringValue(ClassKey(n), nullptr));
        EXPECT_FALSE(StringValue(ClassKey(n), nullptr).empty());
        const WideString server = ClassKey(n, WIDE("\\InprocServer32"));
        EXPECT_EQ(WideString(kModulePath), StringValue(server, nullptr));
        EXPECT_EQ(WideString(WIDE("Both")), StringValue(server, WIDE("ThreadingModel")));
    }
    EXPECT_EQ(S_OK, refcomp::UnregisterComponentClasses());
    for (int n = 1; n <= kComponentCount; ++n) EXPECT_FALSE(KeyExists(ClassKey(n))) << n;
    // Unregistering with nothing left still succeeds, which lets TearDown call it after any test.
    EXPECT_EQ(S_OK, refcomp::UnregisterComponentClasses());
    EXPECT_EQ(E_POINTER, refcomp::RegisterComponentClasses(nullptr));
}

#ifndef _WIN32
// Checks that a registration refused part way reports the error and leaves no class behind.
TEST_F(ComponentRegistryTest, RemovesWhatItWroteWhenRefused) {
    // Only the fourth class's key is denied, so the other classes stay writable and the loop below
    // shows that none of them is left registered.
    portable::registry::DenyWriteAccess(std::u16string(ClassKey(4)));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), refcomp::RegisterComponentClasses(kModulePath));
    for (int n = 1; n <= kComponentCount; ++n) EXPECT_FALSE(KeyExists(ClassKey(n))) << n;
    EXPECT_EQ(0, portable::registry::OpenHandleCount());
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, ComponentRegistryTest, RemovesWhatItWroteWhenRefused, NEEDS_STAND_INS)
#endif

}  // namespace
}  // namespace component_tests
