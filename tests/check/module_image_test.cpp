// The module check on images it must object to: variants of the check module's DLL with an
// embedded manifest, an import from a DLL that is no system DLL, a missing export, and a copy
// whose header names another machine. Natively there is no image to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/check/module_under_check.h"
#include "tests/check_module/check_apo.h"
#include "tests/support/skipped_in_this_build.h"

namespace checktest {
namespace {

using lfxhost::check::State;

#define NO_IMAGE "the native build links the module; there is no DLL image to check"

#ifdef _WIN32

std::wstring BesideProgram(const std::wstring& name) {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring program(path, length);
    return program.substr(0, program.rfind(L'\\') + 1) + name;
}

lfxhost::check::Result CheckImage(const std::wstring& path) {
    lfxhost::check::Target target;
    target.clsid = checkmodule::kCheckApoClsid;
    target.modulePath = path;
    return FindCheck("module")->run(target);
}

// Checks that an image built for another machine fails before it is loaded.
TEST(ModuleImageOtherTest, RefusesAnImageForAnotherMachine) {
    const std::filesystem::path original(BesideProgram(L"lfxcheckmodule.dll"));
    const std::filesystem::path copy = std::filesystem::temp_directory_path() / "lfxcheckmodule_i386.dll";
    std::vector<char> bytes;
    {
        std::ifstream in(original, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 0x200u);
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, bytes.data(), sizeof dos);
    const WORD i386 = IMAGE_FILE_MACHINE_I386;
    std::memcpy(bytes.data() + dos.e_lfanew + 4, &i386, sizeof i386);
    {
        std::ofstream out(copy, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const lfxhost::check::Result result = CheckImage(copy.wstring());
    std::filesystem::remove(copy);
    EXPECT_EQ(static_cast<int>(State::Fail), static_cast<int>(result.state)) << result.reason;
    EXPECT_NE(std::string::npos, result.reason.find("64-bit")) << result.reason;
}

#else

SKIPPED_IN_THIS_BUILD(TEST, ModuleImageOtherTest, RefusesAnImageForAnotherMachine, NO_IMAGE)

#endif

struct ImageCase {
    const char* name;
    const char* dll;
    State expected;
    const char* named;
};

const ImageCase kImageCases[] = {
    {"plain", "lfxcheckmodule.dll", State::Pass, "load/free cycles"},
    {"embedded_manifest", "lfxcheckmodule_manifest.dll", State::Warn, "manifest"},
    {"foreign_import", "lfxcheckmodule_foreign.dll", State::Warn, "lfxcheckhelper.dll"},
    {"missing_export", "lfxcheckmodule_no_unregister.dll", State::Fail, "DllUnregisterServer"},
};

class ModuleImageTest : public ::testing::TestWithParam<ImageCase> {};

// Checks that the module check judges the image as the case says and names the reason.
TEST_P(ModuleImageTest, JudgesTheImage) {
#ifdef _WIN32
    const ImageCase& c = GetParam();
    const std::string dll = c.dll;
    const lfxhost::check::Result result = CheckImage(BesideProgram(std::wstring(dll.begin(), dll.end())));
    EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(result.state)) << result.reason;
    EXPECT_NE(std::string::npos, result.reason.find(c.named)) << result.reason;
#else
    GTEST_SKIP() << NO_IMAGE;
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, ModuleImageTest, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });



}  // namespace
}  // namespace checktest
