#include <gtest/gtest.h>

#include <string>

#include "server/module_file.h"
#include "server/module_scripts.h"
#include "server/type_library.h"
#include "test_registry.h"
#include "tests/support/skipped_in_this_build.h"
#include "wide_text.h"

namespace {

// Checks how the ".tlb" fall-back path is formed: the extension after the last backslash is
// replaced, and appended when there is none.
TEST(TypeLibraryFallbackPathTest, ReplacesOrAppendsTheExtension) {
    const struct {
        const char* module;
        const char* library;
    } cases[] = {
        {"C:\\Windows\\System32\\ZAVOLFXAPO.dll", "C:\\Windows\\System32\\ZAVOLFXAPO.tlb"},
        {"C:\\a.b\\ZAVOLFXAPO", "C:\\a.b\\ZAVOLFXAPO.tlb"},
        {"C:\\a\\name.with.dots.dll", "C:\\a\\name.with.dots.tlb"},
        {"ZAVOLFXAPO", "ZAVOLFXAPO.tlb"},
        {"C:\\a\\.dll", "C:\\a\\.tlb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Wide(c.library), TypeLibraryFallbackPath(Wide(c.module))) << c.module;
}

// Checks that a module without the script resource cannot run the script, and that the error is
// the platform's own for the missing resource. The test program itself has no resources.
TEST(ModuleScriptTest, MissingResourceGivesThePlatformError) {
#ifndef _WIN32
    portable::SetModuleFileName(u"C:\\zavo\\ZAVOLFXAPO.dll");
    portable::ClearModuleResources();
#endif
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND),
              RunModuleRegistryScript(kModuleScriptId, true));
#ifndef _WIN32
    portable::SetModuleResource(u"TYPELIB", 1, "library");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND),
              RunModuleRegistryScript(kModuleScriptId, true));
    portable::SetModuleResource(u"REGISTRY", kClassScriptId, "HKCR { }");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
              RunModuleRegistryScript(kModuleScriptId, true));
    portable::ClearModuleResources();
#endif
}

#ifdef _WIN32
// Checks that the module path is the full path of the file that holds the code.
TEST(ModulePathTest, IsTheFullPathOfTheModuleFile) {
    WString path;
    ASSERT_EQ(S_OK, GetModulePath(&path));
    EXPECT_EQ(WString(WIDE("unit_server.exe")), path.substr(path.rfind(WIDE('\\')) + 1));
    EXPECT_EQ(WIDE(':'), path[1]);
}
SKIPPED_IN_THIS_BUILD(TEST, ModulePathTest, RefusesPathsOf260CharactersOrMore, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, ModuleTypeLibraryTest, FallsBackToTheTlbFile, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST, ModuleScriptTest, ConvertsEightBitText, NEEDS_STAND_INS)
#else
SKIPPED_IN_THIS_BUILD(TEST, ModulePathTest, IsTheFullPathOfTheModuleFile, "needs a real module file")
// Checks the module path limits: 259 characters are taken, 260 refused with
// ERROR_INSUFFICIENT_BUFFER, and a failing query gives its last error.
TEST(ModulePathTest, RefusesPathsOf260CharactersOrMore) {
    WString path;
    const std::u16string longest = u"C:\\" + std::u16string(252, u'x') + u".dll";
    ASSERT_EQ(259u, longest.size());
    portable::SetModuleFileName(longest);
    EXPECT_EQ(S_OK, GetModulePath(&path));
    EXPECT_EQ(longest, path);
    portable::SetModuleFileName(longest + u"x");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), GetModulePath(&path));
    EXPECT_TRUE(path.empty());
    portable::SetModuleFileName(u"");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), GetModulePath(&path));
}

// Checks that the type library is loaded from the module file first and from the ".tlb" file
// beside it when that fails, and that the path which worked is reported.
TEST(ModuleTypeLibraryTest, FallsBackToTheTlbFile) {
    const TLIBATTR attributes = {{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, 0x0409, SYS_WIN64, 1, 0, 0};
    portable::typelib::Reset();
    portable::SetModuleFileName(u"C:\\zavo\\ZAVOLFXAPO.dll");
    ITypeLib* library = nullptr;
    WString path;
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadModuleTypeLibrary(&library, &path));
    EXPECT_EQ(nullptr, library);

    portable::typelib::AddLibraryFile(u"C:\\zavo\\ZAVOLFXAPO.tlb", attributes);
    ASSERT_EQ(S_OK, LoadModuleTypeLibrary(&library, &path));
    EXPECT_EQ(u"C:\\zavo\\ZAVOLFXAPO.tlb", path);
    library->Release();

    portable::typelib::AddLibraryFile(u"C:\\zavo\\ZAVOLFXAPO.dll", attributes);
    ASSERT_EQ(S_OK, LoadModuleTypeLibrary(&library, &path));
    EXPECT_EQ(u"C:\\zavo\\ZAVOLFXAPO.dll", path);
    library->Release();
    portable::typelib::Reset();
}

// Checks that script text is converted with the thread's code page, byte by byte.
TEST(ModuleScriptTest, ConvertsEightBitText) {
    portable::registry::Reset();
    portable::SetModuleFileName(u"C:\\zavo\\ZAVOLFXAPO.dll");
    portable::SetModuleResource(u"REGISTRY", kModuleScriptId,
                                "HKCR { ZavoScriptTest = s 'Caf\xE9' }");
    ASSERT_EQ(S_OK, RunModuleRegistryScript(kModuleScriptId, true));
    WString value;
    ASSERT_TRUE(test_registry::ReadString(u"ZavoScriptTest", nullptr, &value));
    EXPECT_EQ(u"Caf\u00E9", value);
    portable::ClearModuleResources();
    portable::registry::Reset();
}
#endif

}  // namespace
