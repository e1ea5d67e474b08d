// DllRegisterServer and DllUnregisterServer over the in-memory registry and the portable module
// file, type library and locale stand-ins, where every failure path can be provoked. The real
// registry and type-library API are exercised under Wine by the tests in tests/windows.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "server/entry_points.h"
#include "server/server_module.h"
#include "test_registry.h"
#include "zavo_server/registry_scripts.h"

namespace {

using test_registry::KeyExists;
using test_registry::SubkeyNames;
using test_registry::ValueNames;

const std::u16string kModulePath = u"C:\\Program Files\\Zavo\\ZAVOLFXAPO.dll";
const std::u16string kClassKey = u"CLSID\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
const std::u16string kProgId = u"ZAVOLFXAPO.ZAVOLFX.1";
const std::u16string kIndependentProgId = u"ZAVOLFXAPO.ZAVOLFX";
const std::u16string kApoKey =
    u"AudioEngine\\AudioProcessingObjects\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
const std::u16string kTypeLibKey = u"TypeLib\\{D7902A3C-78D7-473F-B65E-A226D5402D20}";
const std::u16string kTypeLibPathKey = kTypeLibKey + u"\\1.0\\409\\win64";
const LCID kCallerLocale = 0x0407;

std::u16string StringAt(const std::u16string& path, const char16_t* name = nullptr) {
    WString value;
    return test_registry::ReadString(path, name, &value) ? value : u"<missing>";
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TLIBATTR LibraryAttributes() { return {serverModule.libraryId, 0x0409, SYS_WIN64, 1, 0, 0}; }

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        portable::registry::Reset();
        portable::typelib::Reset();
        portable::ClearModuleResources();
        portable::SetModuleFileName(kModulePath);
        portable::SetModuleResource(u"REGISTRY", 101, kRegistryScript101);
        portable::SetModuleResource(u"REGISTRY", 102, kRegistryScript102);
        portable::typelib::AddLibraryFile(kModulePath, LibraryAttributes());
        SetThreadLocale(kCallerLocale);
    }
    void TearDown() override {
        EXPECT_EQ(kCallerLocale, GetThreadLocale());
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
        portable::registry::Reset();
        portable::typelib::Reset();
        portable::ClearModuleResources();
    }

    static bool ComKeysPresent() {
        return KeyExists(kProgId) && KeyExists(kIndependentProgId) && KeyExists(kClassKey);
    }
};

// Checks the registry after registration on a clean registry: the class key holds exactly script
// 102's content (no trace of script 101's default value), with the ProgID keys, the APO record
// and the type library beside it.
TEST_F(RegistrationTest, RegistersAllThreeLayers) {
    ASSERT_EQ(S_OK, DllRegisterServer());

    EXPECT_EQ(u"ZAVOLFX Class", StringAt(kClassKey));
    EXPECT_EQ((std::vector<std::u16string>{u"", u"AppID"}), ValueNames(kClassKey));
    EXPECT_EQ(u"{638DCC8C-E875-4C17-B81A-8497EA21FB92}", StringAt(kClassKey, u"AppID"));
    EXPECT_EQ((std::vector<std::u16string>{u"ProgID", u"VersionIndependentProgID", u"Programmable",
                                           u"InprocServer32", u"TypeLib"}),
              SubkeyNames(kClassKey));
    EXPECT_EQ(kProgId, StringAt(kClassKey + u"\\ProgID"));
    EXPECT_EQ(kIndependentProgId, StringAt(kClassKey + u"\\VersionIndependentProgID"));
    EXPECT_TRUE(ValueNames(kClassKey + u"\\Programmable").empty());
    EXPECT_EQ(kModulePath, StringAt(kClassKey + u"\\InprocServer32"));
    EXPECT_EQ(u"Both", StringAt(kClassKey + u"\\InprocServer32", u"ThreadingModel"));
    EXPECT_EQ(u"{D7902A3C-78D7-473F-B65E-A226D5402D20}", StringAt(kClassKey + u"\\TypeLib"));
    EXPECT_FALSE(KeyExists(u"AppID"));

    EXPECT_EQ(u"ZAVOLFX Class", StringAt(kProgId));
    EXPECT_EQ(u"{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}", StringAt(kProgId + u"\\CLSID"));
    EXPECT_EQ(u"ZAVOLFX Class", StringAt(kIndependentProgId));
    EXPECT_EQ(u"{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}", StringAt(kIndependentProgId + u"\\CLSID"));
    EXPECT_EQ(kProgId, StringAt(kIndependentProgId + u"\\CurVer"));

    EXPECT_EQ(12u, ValueNames(kApoKey).size());
    EXPECT_EQ(kModulePath, StringAt(kTypeLibPathKey));
}

// Checks that unregistration removes the ProgID keys, the class key, the type library and the
// APO record, and keeps the shared "CLSID" key.
TEST_F(RegistrationTest, UnregistersAllThreeLayers) {
    ASSERT_EQ(S_OK, DllRegisterServer());
    ASSERT_EQ(S_OK, DllUnregisterServer());
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kIndependentProgId));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_TRUE(KeyExists(u"CLSID"));
    EXPECT_FALSE(KeyExists(kApoKey));
    EXPECT_FALSE(KeyExists(kTypeLibKey));
}

// Checks that a stray subkey of the class key goes at the next registration (ForceRemove) and
// keeps the class key at unregistration, where everything the script names is still removed.
TEST_F(RegistrationTest, StraySubkeyOfTheClassKey) {
    ASSERT_EQ(S_OK, DllRegisterServer());
    test_registry::WriteString(kClassKey + u"\\Stray", nullptr, u"stray");
    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ(Sorted({u"ProgID", u"VersionIndependentProgID", u"Programmable", u"InprocServer32",
                      u"TypeLib"}),
              Sorted(SubkeyNames(kClassKey)));

    test_registry::CreateKey(kClassKey + u"\\Stray");
    ASSERT_EQ(S_OK, DllUnregisterServer());
    EXPECT_EQ((std::vector<std::u16string>{u"Stray"}), SubkeyNames(kClassKey));
    EXPECT_EQ((std::vector<std::u16string>{u""}), ValueNames(kClassKey));
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kApoKey));
}

// Checks that a module path with a single quote reaches the registry unchanged.
TEST_F(RegistrationTest, ModulePathWithAQuote) {
    const std::u16string path = u"C:\\Zavo's Audio\\ZAVOLFXAPO.dll";
    portable::SetModuleFileName(path);
    portable::typelib::AddLibraryFile(path, LibraryAttributes());
    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ(path, StringAt(kClassKey + u"\\InprocServer32"));
    EXPECT_EQ(path, StringAt(kTypeLibPathKey));
}

// Checks that the type library is registered from the ".tlb" file when the module's own copy
// cannot be loaded, with the path that worked.
TEST_F(RegistrationTest, RegistersTheTlbFallBack) {
    portable::typelib::Reset();
    portable::typelib::AddLibraryFile(u"C:\\Program Files\\Zavo\\ZAVOLFXAPO.tlb",
                                      LibraryAttributes());
    ASSERT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ(u"C:\\Program Files\\Zavo\\ZAVOLFXAPO.tlb", StringAt(kTypeLibPathKey));
}

// Checks that the class entry's registry hook runs with the system default locale at
// registration, and at unregistration with the caller's locale untouched.
TEST_F(RegistrationTest, RegistryHookRunsUnderTheSystemLocale) {
    static std::vector<std::pair<bool, LCID>> calls;
    calls.clear();
    ClassEntry& entry = serverModule.classTable[0];
    const RegistryHook original = entry.registryHook;
    entry.registryHook = [](bool doRegister) -> HRESULT {
        calls.emplace_back(doRegister, GetThreadLocale());
        return S_OK;
    };
    EXPECT_EQ(S_OK, DllRegisterServer());
    EXPECT_EQ(S_OK, DllUnregisterServer());
    entry.registryHook = original;
    EXPECT_EQ(
        (std::vector<std::pair<bool, LCID>>{{true, LOCALE_SYSTEM_DEFAULT}, {false, kCallerLocale}}),
        calls);
}

// Checks each failure of registration: its error is returned, the APO record is removed, what
// completed before it stays, and the caller's locale is back.
TEST_F(RegistrationTest, RegistrationFailures) {
    const struct {
        const char* situation;
        std::function<void()> provoke;
        HRESULT result;
        bool comKeysStay;
    } cases[] = {
        {"no write access for the APO record",
         [] { portable::registry::DenyWriteAccess(u"AudioEngine"); }, E_ACCESSDENIED, false},
        // The fifth value of the APO record fails: the four before it are written and must go.
        {"APO record refused midway",
         [] { portable::registry::FailCall(portable::registry::Call::SetValue, 5, ERROR_CANTWRITE); },
         HRESULT_FROM_WIN32(ERROR_CANTWRITE), false},
        {"module path unreadable", [] { portable::SetModuleFileName(u""); },
         HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), false},
        {"module path too long",
         [] { portable::SetModuleFileName(u"C:\\" + std::u16string(257, u'x')); },
         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), false},
        {"script 101 missing",
         [] {
             portable::ClearModuleResources();
             portable::SetModuleResource(u"REGISTRY", 102, kRegistryScript102);
         },
         HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND), false},
        {"script 101 refused by the registry",
         [] { portable::registry::DenyWriteAccess(u"CLSID"); }, E_ACCESSDENIED, false},
        {"script 102 refused by the registry",
         [] { portable::registry::DenyWriteAccess(u"ZAVOLFXAPO.ZAVOLFX"); }, E_ACCESSDENIED, false},
        {"script 102 malformed",
         [] { portable::SetModuleResource(u"REGISTRY", 102, "HKCR { ZAVOLFXAPO.ZAVOLFX.1 "); },
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA), false},
        {"type library not loadable", [] { portable::typelib::Reset(); }, TYPE_E_CANTLOADLIBRARY,
         true},
        {"type library registration refused",
         [] { portable::typelib::FailNextRegistration(TYPE_E_REGISTRYACCESS); },
         TYPE_E_REGISTRYACCESS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        SetUp();
        c.provoke();
        EXPECT_EQ(c.result, DllRegisterServer());
        EXPECT_FALSE(KeyExists(kApoKey));
        EXPECT_EQ(c.comKeysStay, ComKeysPresent());
        EXPECT_FALSE(KeyExists(kTypeLibKey));
        EXPECT_EQ(kCallerLocale, GetThreadLocale());
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
    }
}

// Checks that script 102 refused midway is taken out again: its ProgID keys go, and so does what
// script 101 wrote into the class key, which script 102 names too.
TEST_F(RegistrationTest, FailedClassScriptIsTakenOutAgain) {
    portable::registry::DenyWriteAccess(u"ZAVOLFXAPO.ZAVOLFX");
    EXPECT_EQ(E_ACCESSDENIED, DllRegisterServer());
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_TRUE(KeyExists(u"CLSID"));
}

// Checks each failure of unregistration: it stops at the first failing layer, whose error is
// returned, and the layers behind it stay registered. A type library or an APO record that is
// no longer registered is no failure, so unregistering twice succeeds.
TEST_F(RegistrationTest, UnregistrationFailures) {
    const struct {
        const char* situation;
        std::function<void()> provoke;
        HRESULT result;
        bool comKeysStay;
        bool typeLibraryStays;
        bool apoKeyStays;
    } cases[] = {
        {"script 102 refused by the registry",
         [] { portable::registry::DenyWriteAccess(u"ZAVOLFXAPO.ZAVOLFX.1"); }, E_ACCESSDENIED, true,
         true, true},
        {"type library not loadable", [] { portable::typelib::Reset(); }, TYPE_E_CANTLOADLIBRARY,
         false, true, true},
        {"type library unregistration refused",
         [] { portable::typelib::FailNextUnregistration(TYPE_E_REGISTRYACCESS); },
         TYPE_E_REGISTRYACCESS, false, true, true},
        {"APO record already gone", [] { test_registry::DeleteTree(kApoKey); }, S_OK, false, false, false},
        {"type library already gone", [] { test_registry::DeleteTree(kTypeLibKey); }, S_OK, false, false,
         false},
        {"everything already gone", [] { ASSERT_EQ(S_OK, DllUnregisterServer()); }, S_OK, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        SetUp();
        ASSERT_EQ(S_OK, DllRegisterServer());
        c.provoke();
        EXPECT_EQ(c.result, DllUnregisterServer());
        EXPECT_EQ(c.comKeysStay, KeyExists(kProgId));
        EXPECT_EQ(c.comKeysStay, KeyExists(kClassKey));
        EXPECT_EQ(c.typeLibraryStays, KeyExists(kTypeLibKey));
        EXPECT_EQ(c.apoKeyStays, KeyExists(kApoKey));
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
    }
}

}  // namespace
#else
#include "tests/support/skipped_in_this_build.h"
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, RegistersAllThreeLayers, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, UnregistersAllThreeLayers, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, StraySubkeyOfTheClassKey, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, ModulePathWithAQuote, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, RegistersTheTlbFallBack, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, RegistryHookRunsUnderTheSystemLocale, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, RegistrationFailures, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, FailedClassScriptIsTakenOutAgain, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, RegistrationTest, UnregistrationFailures, NEEDS_STAND_INS)
#endif
