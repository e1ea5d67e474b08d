// The registration check against the registry: with the check module's class registered as the
// case says, the record under AudioEngine\AudioProcessingObjects is compared value by value and
// InprocServer32 must give the threading model "Both".
#include <gtest/gtest.h>

#include "tests/check/module_under_check.h"
#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/server/test_registry.h"

namespace checktest {
namespace {

using lfxhost::check::State;

const WString kApoKey = WIDE("AudioEngine\\AudioProcessingObjects\\{9B1C6E2D-3F4A-4B5C-8D7E-1A2B3C4D5E6F}");
const WString kClassKey = WIDE("CLSID\\{9B1C6E2D-3F4A-4B5C-8D7E-1A2B3C4D5E6F}");

void WriteDword(const WString& path, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// The record the check module's objects report, as a registration would write it.
void WriteRecord(DWORD maxInstances) {
    test_registry::WriteString(kApoKey, WIDE("FriendlyName"), WIDE("lfxhost check module"));
    test_registry::WriteString(kApoKey, WIDE("Copyright"), WIDE(""));
    const struct {
        const WCHAR* name;
        DWORD value;
    } numbers[] = {
        {WIDE("MajorVersion"), 1},         {WIDE("MinorVersion"), 0},         {WIDE("Flags"), 0xC},
        {WIDE("MinInputConnections"), 1},  {WIDE("MaxInputConnections"), 1},  {WIDE("MinOutputConnections"), 1},
        {WIDE("MaxOutputConnections"), 1}, {WIDE("MaxInstances"), maxInstances}, {WIDE("NumAPOInterfaces"), 1},
    };
    for (const auto& number : numbers) WriteDword(kApoKey, number.name, number.value);
    test_registry::WriteString(kApoKey, WIDE("APOInterface0"), WIDE("{FD7F2B29-24D0-4B5C-B177-592C39F9CA10}"));
}

// How the class key is written: with InprocServer32, with the class key alone, or not at all.
enum class ClassKey { kWithServer, kWithoutServer, kNone };

// InprocServer32 naming the module checked by its own path (the Windows check compares the file
// named; natively the module is linked in and has none).
void WriteServer(ModuleUnderCheck& module, const WCHAR* threadingModel) {
    const WString server(module.target().modulePath.begin(), module.target().modulePath.end());
    test_registry::WriteString(kClassKey + WIDE("\\InprocServer32"), nullptr,
                               server.empty() ? WString(WIDE("lfxcheckmodule.dll")) : server);
    test_registry::WriteString(kClassKey + WIDE("\\InprocServer32"), WIDE("ThreadingModel"), threadingModel);
}

// The registration check on the module, with the keys the test wrote removed again after it.
lfxhost::check::Result CheckRegistration(ModuleUnderCheck* module) {
    std::string error;
    const bool loaded = module->Load(&error);
    const lfxhost::check::Result result =
        loaded ? FindCheck("registration")->run(module->target()) : lfxhost::check::Fail("load: " + error);
    test_registry::DeleteTree(kApoKey);
    test_registry::DeleteTree(kClassKey);
    return result;
}

struct RegistryCase {
    const char* name;
    bool writeRecord;
    DWORD maxInstances;
    const WCHAR* threadingModel;
    ClassKey classKey;
    State expected;
    const char* reasonPart;
};

const RegistryCase kRegistryCases[] = {
    {"registered_as_reported", true, 0xFFFFFFFF, WIDE("Both"), ClassKey::kWithServer, State::Pass, "matches"},
    {"apartment_threaded", true, 0xFFFFFFFF, WIDE("Apartment"), ClassKey::kWithServer, State::Fail, "Apartment"},
    {"record_differs", true, 1, WIDE("Both"), ClassKey::kWithServer, State::Warn, "MaxInstances 1"},
    {"class_without_apo_record", false, 0, WIDE("Both"), ClassKey::kWithServer, State::Warn, "has no record"},
    {"class_without_server", false, 0, nullptr, ClassKey::kWithoutServer, State::Fail, "without InprocServer32"},
    {"record_without_class", true, 0xFFFFFFFF, nullptr, ClassKey::kNone, State::Fail, "its class"},
    {"nothing_registered", false, 0, nullptr, ClassKey::kNone, State::Pass, "not registered"},
};

class RegistryRecordTest : public ::testing::TestWithParam<RegistryCase> {
protected:
    void TearDown() override {
        test_registry::DeleteTree(kApoKey);
        test_registry::DeleteTree(kClassKey);
    }
};

// Checks that the registered entries are judged as the case expects.
TEST_P(RegistryRecordTest, JudgesTheRegisteredEntries) {
    const RegistryCase& c = GetParam();
    if (c.writeRecord) WriteRecord(c.maxInstances);
    ModuleUnderCheck module;
    if (c.classKey == ClassKey::kWithServer) WriteServer(module, c.threadingModel);
    if (c.classKey == ClassKey::kWithoutServer) test_registry::WriteString(kClassKey, nullptr, WIDE("check module"));
    std::string error;
    ASSERT_TRUE(module.Load(&error)) << error;
    const lfxhost::check::Result result = FindCheck("registration")->run(module.target());
    EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(result.state)) << result.reason;
    EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos) << result.reason;
}

// Checks that a record value of the wrong type is named as such, not as missing.
TEST(RegistryRecordTypeTest, WrongTypeIsNamed) {
    WriteRecord(0xFFFFFFFF);
    test_registry::WriteString(kApoKey, WIDE("MaxInstances"), WIDE("42"));
    ModuleUnderCheck module;
    WriteServer(module, WIDE("Both"));
    const lfxhost::check::Result result = CheckRegistration(&module);
    EXPECT_EQ(static_cast<int>(State::Warn), static_cast<int>(result.state)) << result.reason;
    EXPECT_NE(result.reason.find("MaxInstances is not a REG_DWORD"), std::string::npos) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryRecordTest, ::testing::ValuesIn(kRegistryCases),
                         [](const ::testing::TestParamInfo<RegistryCase>& info) { return std::string(info.param.name); });

#ifdef _WIN32

// Checks that a class registered from another file than the module checked is warned of, naming
// that file: the engine would load it, not the module checked.
TEST(RegistryRecordServerTest, AnotherFileIsNamed) {
    WriteRecord(0xFFFFFFFF);
    test_registry::WriteString(kClassKey + WIDE("\\InprocServer32"), nullptr, WIDE("C:\\windows\\system32\\kernel32.dll"));
    test_registry::WriteString(kClassKey + WIDE("\\InprocServer32"), WIDE("ThreadingModel"), WIDE("Both"));
    ModuleUnderCheck module;
    const lfxhost::check::Result result = CheckRegistration(&module);
    EXPECT_EQ(static_cast<int>(State::Warn), static_cast<int>(result.state)) << result.reason;
    EXPECT_NE(result.reason.find("registered from C:\\windows\\system32\\kernel32.dll, not from the module checked"),
              std::string::npos)
        << result.reason;
}

#else

SKIPPED_IN_THIS_BUILD(TEST, RegistryRecordServerTest, AnotherFileIsNamed,
                      "the native build hosts the module linked into it, not a file")

#endif

}  // namespace
}  // namespace checktest
