// The check verb of the built program on this project's module (the linked one natively,
// ZAVOLFXAPO.dll beside the program in the Windows build), its usage errors and its JSON.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/check_module/check_apo.h"
#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/lfxhost/run_tool.h"
#include "tests/unit/lfxhost/tool_test_files.h"
#include "tools/audio_format.h"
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

// The check module's DLL, which lies beside this test program.
std::string CheckModuleDll() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    return program.substr(0, program.rfind('\\') + 1) + "lfxcheckmodule.dll";
}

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
             {"check", "--clsid", "{not-a-class-id}"}, {"check", "--json=1"}, {"check", "--apo="},
             {"check", "--set", "PKEY_Nope=1"}, {"check", "--settings", "missing.txt"}, {"check", "in.wav"}}) {
        const tooltest::ToolResult result = tooltest::RunTool(scratch, args);
        EXPECT_EQ(2, result.status) << args[1];
        EXPECT_EQ(0u, result.err.rfind("lfxhost check: ", 0)) << result.err;
        EXPECT_EQ(std::string::npos, result.err.find(": check")) << result.err;
    }
}

// Checks the words of the errors every verb shares, and that the verb's help is written from its
// table: the common options with the default class id, and every check's name.
TEST(LfxhostCheckTest, SpeaksAsEveryVerbDoes) {
    tooltest::TempFolder scratch;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"check", "--frobnicate"}, "lfxhost check: unknown option '--frobnicate' (see lfxhost check --help)\n"},
        {{"check", "in.wav"}, "lfxhost check: unexpected argument 'in.wav' (see lfxhost check --help)\n"},
        {{"check", "--seconds", "-1"}, "lfxhost check: --seconds: '-1' is not a number of seconds from 0 to 86400\n"},
        {{"check", "--only", "nothing"},
         "lfxhost check: --only: unknown check 'nothing' (expected module, com, registration, initialize, formats, "
         "lock, processing, realtime, timing, latency, recovery, notifications or soak)\n"},
        {{"check", "--set", "PKEY_Nope=1"}, "lfxhost check: --set: unknown setting 'PKEY_Nope'\n"},
        {{"check", "--json=1"}, "lfxhost check: option '--json' takes no value\n"},
    };
    for (const auto& c : cases) {
        const tooltest::ToolResult result = tooltest::RunTool(scratch, c.args);
        EXPECT_EQ(2, result.status) << c.err;
        EXPECT_EQ(c.err, result.err);
    }
    const tooltest::ToolResult help = tooltest::RunTool(scratch, {"check", "--help"});
    EXPECT_EQ(0, help.status);
    for (const char* text : {"usage: lfxhost check [options]\n", "  --set NAME=VALUE ", "  --settings FILE ",
                             "  --no-components ", "(default {CEDCD345-8C2C-4928-B8C9-AE867372A7CF})",
                             "  --only NAME           run only this check (repeatable): module, com,",
                             "  -h, --help "}) {
        EXPECT_NE(std::string::npos, help.out.find(text)) << text << "\n" << help.out;
    }
}

// Checks that --settings and --set are taken: the file is read (a missing one is a usage error, see
// RefusesUnknownArguments) and the checks run with them.
TEST(LfxhostCheckTest, TakesSettings) {
    tooltest::TempFolder scratch;
    const std::string file = scratch.Path("endpoint.txt");
    std::ofstream(file) << "# the endpoint's settings\nPKEY_Lfx_StereoOutSelect=1\n";
    const tooltest::ToolResult result = tooltest::RunTool(
        scratch, {"check", "--only", "latency", "--settings", file, "--set", "PKEY_AudioEndpoint_Disable_SysFx=1"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("PASS  latency: ", 0)) << result.out;
}

#ifdef _WIN32

// Checks that a setting on the command line reaches the store the checked module's objects are
// initialized with: with system effects disabled the check module has no delay.
TEST(LfxhostCheckTest, SettingsReachTheCheckedModule) {
    const std::string module = CheckModuleDll();
    tooltest::TempFolder scratch;
    const std::string clsid = lfxhost::GuidText(checkmodule::kCheckApoClsid);
    std::vector<std::string> args = {"check", "--apo", module, "--clsid", clsid, "--only", "latency"};
    tooltest::ToolResult result = tooltest::RunTool(scratch, args);
    EXPECT_NE(std::string::npos, result.out.find("arrives 32 frames later")) << result.out << result.err;
    args.insert(args.end(), {"--set", "PKEY_AudioEndpoint_Disable_SysFx=1"});
    result = tooltest::RunTool(scratch, args);
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find("arrives 0 frames later")) << result.out << result.err;
}

// Checks the program on a module that crashes in one group: that group fails in the crash's
// words, the next group still runs, and the exit status is 1 (never 0, whatever Wine does with a
// crashed process).
TEST(LfxhostCheckTest, ACrashingModuleFailsOneGroupAndExitsWithOne) {
    const std::string module = CheckModuleDll();
    tooltest::TempFolder scratch;
    SetEnvironmentVariableA("LFX_CHECK_MODULE_FAULT", "crash-on-eight-channels");
    const tooltest::ToolResult result =
        tooltest::RunTool(scratch, {"check", "--apo", module, "--clsid", lfxhost::GuidText(checkmodule::kCheckApoClsid),
                                    "--only", "lock", "--only", "latency"});
    SetEnvironmentVariableA("LFX_CHECK_MODULE_FAULT", nullptr);
    EXPECT_EQ(1, result.status) << result.out << result.err;
    EXPECT_EQ(0u, result.out.rfind("FAIL  lock: the module crashed in APOProcess: 0xC0000005 EXCEPTION_ACCESS_VIOLATION\n", 0))
        << result.out;
    EXPECT_NE(std::string::npos, result.out.find("\nPASS  latency: ")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("1 passed, 1 failed")) << result.out;
}

#else

SKIPPED_IN_THIS_BUILD(TEST, LfxhostCheckTest, ACrashingModuleFailsOneGroupAndExitsWithOne,
                      "the native program checks the module linked into it, not the check module (see "
                      "CheckModuleTest.ACrashFailsOneGroupAndTheOthersRun)")

SKIPPED_IN_THIS_BUILD(TEST, LfxhostCheckTest, SettingsReachTheCheckedModule,
                      "the native program checks the module linked into it, not the check module (see "
                      "CheckModuleTest.ObjectsAreInitializedWithTheTargetsSettings)")

#endif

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
