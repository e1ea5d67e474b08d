#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module_under_test.h"
#include "tests/unit/server/test_registry.h"

namespace {

using namespace module_test;
using test_registry::KeyExists;
using test_registry::SubkeyNames;
using test_registry::ValueNames;

// Compared as exact text with what the registry holds, so the braces and upper-case digits matter.
const WCHAR kClassIdText[] = L"{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
const WCHAR kLibraryIdText[] = L"{D7902A3C-78D7-473F-B65E-A226D5402D20}";

std::wstring Join(const WCHAR* key, const WCHAR* below) {
    return std::wstring(key) + L"\\" + below;
}

// A null name reads the key's default value. The marker returned for a value that cannot be read
// keeps it distinct from one that exists but is empty, and shows up in the failure message.
std::wstring StringAt(const std::wstring& path, const WCHAR* name = nullptr) {
    std::wstring value;
    return test_registry::ReadString(path, name, &value) ? value : L"<missing>";
}

// Sorting both sides makes the comparison independent of enumeration order, while a missing or
// additional name still fails it.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The APO record: twelve values with the record's types and data, nothing below it.
void ExpectApoRecord() {
    EXPECT_EQ(
        Sorted({L"FriendlyName", L"Copyright", L"MajorVersion", L"MinorVersion", L"Flags",
                L"MinInputConnections", L"MaxInputConnections", L"MinOutputConnections",
                L"MaxOutputConnections", L"MaxInstances", L"NumAPOInterfaces", L"APOInterface0"}),
        Sorted(ValueNames(kApoKey)));
    EXPECT_TRUE(SubkeyNames(kApoKey).empty());
    EXPECT_EQ(L"ZAVO LFX APO", StringAt(kApoKey, L"FriendlyName"));
    // Only the presence of a readable string is required; its text is not compared.
    std::wstring copyright;
    EXPECT_TRUE(test_registry::ReadString(kApoKey, L"Copyright", &copyright));
    const struct {
        const WCHAR* name;
        DWORD value;
    } numbers[] = {
        {L"MajorVersion", 1},         {L"MinorVersion", 0},          {L"Flags", 0xC},
        {L"MinInputConnections", 1},  {L"MaxInputConnections", 1},   {L"MinOutputConnections", 1},
        {L"MaxOutputConnections", 1}, {L"MaxInstances", 0xFFFFFFFF}, {L"NumAPOInterfaces", 1}};
    for (const auto& number : numbers) {
        // Starts at a number that no row expects, so a read that stores nothing cannot look right;
        // starting at 0 would match MinorVersion.
        DWORD value = 0xDEADBEEF;
        EXPECT_TRUE(test_registry::ReadDword(kApoKey, number.name, &value)) << number.name;
        EXPECT_EQ(number.value, value) << number.name;
    }
    EXPECT_EQ(L"{F838149A-8501-4BDF-8278-5C51CF973A46}", StringAt(kApoKey, L"APOInterface0"));
}

// The class key with exactly script 102's content, and the two ProgID keys.
void ExpectComClass(const std::wstring& modulePath) {
    EXPECT_EQ(L"ZAVOLFX Class", StringAt(kClassKey));
    // The empty name stands for the key's default value, which enumeration lists beside the named
    // ones.
    EXPECT_EQ(Sorted({L"", L"AppID"}), Sorted(ValueNames(kClassKey)));
    EXPECT_EQ(L"{638DCC8C-E875-4C17-B81A-8497EA21FB92}", StringAt(kClassKey, L"AppID"));
    EXPECT_EQ(Sorted({L"ProgID", L"VersionIndependentProgID", L"Programmable", L"InprocServer32",
                      L"TypeLib"}),
              Sorted(SubkeyNames(kClassKey)));
    EXPECT_EQ(kProgId, StringAt(Join(kClassKey, L"ProgID")));
    EXPECT_EQ(kIndependentProgId, StringAt(Join(kClassKey, L"VersionIndependentProgID")));
    // Programmable counts by its mere presence, already covered by the subkey list above, so it
    // must hold nothing.
    EXPECT_TRUE(ValueNames(Join(kClassKey, L"Programmable")).empty());
    EXPECT_TRUE(SubkeyNames(Join(kClassKey, L"Programmable")).empty());
    const std::wstring server = Join(kClassKey, L"InprocServer32");
    EXPECT_EQ(modulePath, StringAt(server));
    EXPECT_EQ(L"Both", StringAt(server, L"ThreadingModel"));
    EXPECT_EQ(Sorted({L"", L"ThreadingModel"}), Sorted(ValueNames(server)));
    EXPECT_EQ(kLibraryIdText, StringAt(Join(kClassKey, L"TypeLib")));
    // The class names this AppID in a value, but registration must not create the matching AppID
    // key.
    EXPECT_FALSE(KeyExists(L"AppID\\{638DCC8C-E875-4C17-B81A-8497EA21FB92}"));

    EXPECT_EQ(L"ZAVOLFX Class", StringAt(kProgId));
    EXPECT_EQ(std::vector<std::wstring>{L"CLSID"}, SubkeyNames(kProgId));
    EXPECT_EQ(kClassIdText, StringAt(Join(kProgId, L"CLSID")));
    EXPECT_EQ(L"ZAVOLFX Class", StringAt(kIndependentProgId));
    EXPECT_EQ(Sorted({L"CLSID", L"CurVer"}), Sorted(SubkeyNames(kIndependentProgId)));
    EXPECT_EQ(kClassIdText, StringAt(Join(kIndependentProgId, L"CLSID")));
    EXPECT_EQ(kProgId, StringAt(Join(kIndependentProgId, L"CurVer")));
}

// What the platform's RegisterTypeLib records for the library and its automation interface.
void ExpectTypeLibrary(const std::wstring& modulePath) {
    // Below the version key come the language in hexadecimal, 409 for the LCID 0x0409 used further
    // down, and then the platform.
    const std::wstring version = Join(kTypeLibKey, L"1.0");
    EXPECT_EQ(L"ZAVOLFXAPO 1.0 Type Library", StringAt(version));
    EXPECT_EQ(modulePath, StringAt(Join(version.c_str(), L"409\\win64")));
    EXPECT_EQ(L"IZAVOLFX", StringAt(kInterfaceKey));
    EXPECT_EQ(kLibraryIdText, StringAt(Join(kInterfaceKey, L"TypeLib")));

    ITypeLib* library = nullptr;
    // Loading by id goes through the registry, so this shows that the recorded entries lead to a
    // usable library, not just that the strings match. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    ASSERT_EQ(S_OK, LoadRegTypeLib(kLibraryId, 1, 0, 0x0409, &library));
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(kLibraryId, attributes->guid));
    EXPECT_EQ(0x0409u, attributes->lcid);
    EXPECT_EQ(SYS_WIN64, attributes->syskind);
    EXPECT_EQ(1, attributes->wMajorVerNum);
    EXPECT_EQ(0, attributes->wMinorVerNum);
    // The platform adds LIBFLAG_FHASDISKIMAGE to every library it loads from a file; the library
    // itself declares no flags.
    EXPECT_EQ(0, attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE);
    // The attributes belong to the library object, so they go back to it before its reference is
    // released.
    library->ReleaseTLibAttr(attributes);
    library->Release();
}

void ExpectNothingRegistered() {
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kIndependentProgId));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_FALSE(KeyExists(kApoKey));
    // Looks at the version key, so a TypeLib parent key left behind without it does not fail the
    // check.
    EXPECT_FALSE(KeyExists(Join(kTypeLibKey, L"1.0")));
    EXPECT_FALSE(KeyExists(kInterfaceKey));
    // The shared parent of all class keys must survive; its loss would mean that unregistration
    // deleted too much.
    EXPECT_TRUE(KeyExists(L"CLSID"));
}

class RegistrationTest : public ::testing::Test {
protected:
    // Clearing beforehand as well covers keys left by a run that ended before its TearDown.
    void SetUp() override { RemoveRegistration(); }
    void TearDown() override { RemoveRegistration(); }
};

// Checks registration and unregistration the way an installer does it, through regsvr32.
TEST_F(RegistrationTest, Regsvr32RegistersAndUnregisters) {
    ASSERT_EQ(0, RunRegsvr32(L"/s \"" + DllPath() + L"\""));
    ExpectApoRecord();
    ExpectComClass(DllPath());
    ExpectTypeLibrary(DllPath());

    ASSERT_EQ(0, RunRegsvr32(L"/u /s \"" + DllPath() + L"\""));
    ExpectNothingRegistered();
}

// Checks that unregistration can run again, and runs to the end when the type library is
// already gone: the APO record and the class keys are removed and regsvr32 reports success.
TEST_F(RegistrationTest, Regsvr32UnregistersWhatIsAlreadyGone) {
    ASSERT_EQ(0, RunRegsvr32(L"/s \"" + DllPath() + L"\""));
    ASSERT_EQ(0, RunRegsvr32(L"/u /s \"" + DllPath() + L"\""));
    EXPECT_EQ(0, RunRegsvr32(L"/u /s \"" + DllPath() + L"\""));
    ExpectNothingRegistered();

    // The interface key is the type library's to remove; with the library's key deleted by hand
    // the platform no longer knows it, so only the module's own entries are checked here.
    ASSERT_EQ(0, RunRegsvr32(L"/s \"" + DllPath() + L"\""));
    test_registry::DeleteTree(kTypeLibKey);
    EXPECT_EQ(0, RunRegsvr32(L"/u /s \"" + DllPath() + L"\""));
    EXPECT_FALSE(KeyExists(kApoKey));
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kIndependentProgId));
}

// Checks DllRegisterServer called directly: the same registry content, and the caller's thread
// locale back afterwards.
TEST_F(RegistrationTest, DllRegisterServerRestoresTheThreadLocale) {
    LoadedModule module(DllPath());
    ASSERT_TRUE(module.Loaded());
    const LCID original = GetThreadLocale();
    const LCID german = 0x0407;
    ASSERT_TRUE(SetThreadLocale(german));
    EXPECT_EQ(S_OK, module.registerServer());
    EXPECT_EQ(german, GetThreadLocale());
    // Put back before the content checks, so that they and later tests on this thread do not run
    // under the German locale.
    SetThreadLocale(original);
    ExpectApoRecord();
    ExpectComClass(DllPath());
    ExpectTypeLibrary(DllPath());
    EXPECT_EQ(S_OK, module.unregisterServer());
    ExpectNothingRegistered();
}

// Checks that a stray subkey of the class key is removed by the next registration, and keeps the
// class key at unregistration while everything the script names goes.
TEST_F(RegistrationTest, StraySubkeyOfTheClassKey) {
    LoadedModule module(DllPath());
    ASSERT_TRUE(module.Loaded());
    ASSERT_EQ(S_OK, module.registerServer());
    // The stray key would be a sixth subkey beside the five that ExpectComClass lists, so that
    // check passes only if the second registration removed it.
    test_registry::WriteString(Join(kClassKey, L"Stray"), L"Value", L"stray");
    ASSERT_EQ(S_OK, module.registerServer());
    ExpectComClass(DllPath());

    // Created again because the registration just checked has removed the first one.
    test_registry::CreateKey(Join(kClassKey, L"Stray"));
    ASSERT_EQ(S_OK, module.unregisterServer());
    EXPECT_EQ(std::vector<std::wstring>{L"Stray"}, SubkeyNames(kClassKey));
    // The default value stays with the surviving key, while the AppID value is gone.
    // ExpectNothingRegistered cannot be used here, since it demands that the class key be absent.
    EXPECT_EQ(std::vector<std::wstring>{L""}, ValueNames(kClassKey));
    EXPECT_FALSE(KeyExists(kProgId));
    EXPECT_FALSE(KeyExists(kIndependentProgId));
    EXPECT_FALSE(KeyExists(kApoKey));
}

// Checks that a module path containing a single quote is registered unchanged, with one quote.
TEST_F(RegistrationTest, ModulePathWithASingleQuote) {
    const std::wstring folder = ProgramFolder() + L"\\Zavo's Audio";
    const std::wstring copy = folder + L"\\ZAVOLFXAPO.dll";
    // The result is not checked: a folder left by an earlier run makes the call fail harmlessly,
    // and the copy below overwrites an old DLL.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(DllPath().c_str(), copy.c_str(), FALSE));
    {
        // The inner scope unloads the copy before the clean-up, because Windows does not delete a
        // DLL file that is still loaded.
        LoadedModule module(copy);
        ASSERT_TRUE(module.Loaded());
        EXPECT_EQ(S_OK, module.registerServer());
        EXPECT_EQ(copy, StringAt(Join(kClassKey, L"InprocServer32")));
        // The path is recorded in two places, under the class and under the type library, so both
        // are compared.
        EXPECT_EQ(copy, StringAt(Join(kTypeLibKey, L"1.0\\409\\win64")));
        EXPECT_EQ(S_OK, module.unregisterServer());
    }
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
