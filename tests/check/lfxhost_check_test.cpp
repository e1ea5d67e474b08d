// The check verb of the built program on this project's module (the linked one natively,
// ZAVOLFXAPO.dll beside the program in the Windows build), its usage errors and its JSON.
#include <gtest/gtest.h>

#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/lfxhost/run_tool.h"
#include "tools/check/check_runner.h"

namespace checktest {
namespace {

// Checks that ZAVOLFXAPO keeps the contract: no check fails, and the tool says so. The timing
// check is the exception: its figures are those of a test machine busy with other tests, not the
// module's, so its line may fail here (the slow fault of the check module proves that it can).
TEST(LfxhostCheckTest, ProjectModuleFailsNoCheck) {
    tooltest::TempFolder scratch;
    const tooltest::ToolResult result = tooltest::RunTool(scratch, {"check", "--seconds", "0.3"});
    std::size_t lines = 0;
    bool timingFailed = false;
    std::size_t start = 0;
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = result.out.substr(start, end - start);
        ++lines;
        if (line.rfind("FAIL  timing:", 0) == 0) {
            timingFailed = true;
        } else {
            EXPECT_NE(0u, line.rfind("FAIL", 0)) << result.out;
        }
    }
    EXPECT_EQ(timingFailed ? 1 : 0, result.status) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find(timingFailed ? " 1 failed" : " 0 failed")) << result.out;
    // One line per check and the summary.
    EXPECT_EQ(static_cast<std::size_t>(lfxhost::check::CheckCount()) + 1, lines) << result.out;
}

#ifdef _WIN32

// ZAVOLFXAPO.dll beside the program, registered by its own DllRegisterServer for the life of the
// object and unregistered again.
class RegisteredProjectModule {
public:
    RegisteredProjectModule() {
        std::string path = tooltest::ProgramPath();
        path = path.substr(0, path.rfind('\\') + 1) + "ZAVOLFXAPO.dll";
        module_ = LoadLibraryA(path.c_str());
        if (module_ != nullptr) registered_ = Call("DllRegisterServer") == S_OK;
    }
    ~RegisteredProjectModule() {
        if (registered_) Call("DllUnregisterServer");
        if (module_ != nullptr) FreeLibrary(module_);
    }
    RegisteredProjectModule(const RegisteredProjectModule&) = delete;
    RegisteredProjectModule& operator=(const RegisteredProjectModule&) = delete;
    bool registered() const { return registered_; }

private:
    HRESULT Call(const char* name) {
        const auto entry = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
        return entry == nullptr ? E_FAIL : entry();
    }
    HMODULE module_ = nullptr;
    bool registered_ = false;
};

// Checks that the registration ZAVOLFXAPO writes matches the record its objects report, value by
// value, with the threading model "Both".
TEST(LfxhostCheckTest, ProjectModuleRegistersWhatItReports) {
    const RegisteredProjectModule registration;
    ASSERT_TRUE(registration.registered());
    tooltest::TempFolder scratch;
    const tooltest::ToolResult result = tooltest::RunTool(scratch, {"check", "--only", "registration"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("PASS  registration:", 0)) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("matches value by value")) << result.out;
}

#else

SKIPPED_IN_THIS_BUILD(TEST, LfxhostCheckTest, ProjectModuleRegistersWhatItReports,
                      "the registry of the native build lives in one process; the tool runs in another")

#endif

// Checks that a bad command line is a usage error with a one-line reason.
TEST(LfxhostCheckTest, RefusesUnknownArguments) {
    tooltest::TempFolder scratch;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "--frobnicate"}, {"check", "--seconds", "-1"}, {"check", "--only", "nothing"},
             {"check", "--clsid", "{not-a-class-id}"}, {"check", "--json=1"}, {"check", "--apo="}}) {
        const tooltest::ToolResult result = tooltest::RunTool(scratch, args);
        EXPECT_EQ(2, result.status) << args[1];
        EXPECT_EQ(0u, result.err.rfind("lfxhost check: ", 0)) << result.err;
        EXPECT_EQ(std::string::npos, result.err.find(": check")) << result.err;
    }
}

// Checks that a class id the module does not serve fails the checks with the module's answer and
// says how to name the right class.
TEST(LfxhostCheckTest, ReportsAClassTheModuleDoesNotServe) {
    tooltest::TempFolder scratch;
    const tooltest::ToolResult result =
        tooltest::RunTool(scratch, {"check", "--only", "module", "--clsid", "{00000000-0000-0000-0000-000000000001}"});
    EXPECT_EQ(1, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("FAIL  module: in cycle 1: DllGetClassObject for "
                                   "{00000000-0000-0000-0000-000000000001} failed: 0x80040111 "
                                   "(CLASS_E_CLASSNOTAVAILABLE); the module has no such class: give its APO's "
                                   "class id with --clsid\n",
                                   0))
        << result.out;
}

// Checks that --name=value is --name value.
TEST(LfxhostCheckTest, TakesValuesAfterAnEqualsSign) {
    tooltest::TempFolder scratch;
    const tooltest::ToolResult result = tooltest::RunTool(scratch, {"check", "--only=module", "--seconds=0.1"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("PASS  module: ", 0)) << result.out;
}

// Checks that --seconds 0 still soaks: the check runs its first round, which sets the memory
// baseline, and one more to compare with, three objects each.
TEST(LfxhostCheckTest, SoakForZeroSecondsRunsTwoRounds) {
    tooltest::TempFolder scratch;
    const tooltest::ToolResult result = tooltest::RunTool(scratch, {"check", "--only", "soak", "--seconds", "0"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("PASS  soak: 6 objects, 18 random streams with notifications; ", 0)) << result.out;
}

// Checks that --json reports each outcome with its reason escaped, and the totals.
TEST(LfxhostCheckTest, JsonEscapesReasons) {
    lfxhost::check::Report report;
    report.outcomes.push_back({&lfxhost::check::Checks()[0], lfxhost::check::Fail("key \"AudioEngine\\X\"")});
    report.failed = 1;
    const std::string json = lfxhost::check::FormatReportJson(report);
    EXPECT_NE(std::string::npos, json.find("\"state\": \"FAIL\", \"reason\": \"key \\\"AudioEngine\\\\X\\\"\"")) << json;
    EXPECT_NE(std::string::npos, json.find("\"failed\": 1,")) << json;
}

}  // namespace
}  // namespace checktest
