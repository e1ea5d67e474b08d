// The check verb of the built program on this project's module (the linked one natively,
// ZAVOLFXAPO.dll beside the program in the Windows build), its usage errors and its JSON.
#include <gtest/gtest.h>

#include "tests/unit/host/run_tool.h"
#include "tools/check/check_runner.h"

namespace checktest {
namespace {

// Checks that ZAVOLFXAPO keeps the contract: no check fails, and the tool says so.
TEST(LfxhostCheckTest, ProjectModuleFailsNoCheck) {
    hosttest::TempFolder scratch;
    const hosttest::ToolResult result = hosttest::RunTool(scratch, {"check", "--seconds", "0.3"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    EXPECT_NE(std::string::npos, result.out.find(" 0 failed")) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("FAIL")) << result.out;
    // One line per check and the summary.
    std::size_t lines = 0;
    for (const char c : result.out) lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(static_cast<std::size_t>(lfxhost::check::CheckCount()) + 1, lines) << result.out;
}

// Checks that a bad command line is a usage error with a one-line reason.
TEST(LfxhostCheckTest, RefusesUnknownArguments) {
    hosttest::TempFolder scratch;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "--frobnicate"}, {"check", "--seconds", "-1"}, {"check", "--only", "nothing"},
             {"check", "--clsid", "{not-a-class-id}"}}) {
        const hosttest::ToolResult result = hosttest::RunTool(scratch, args);
        EXPECT_EQ(2, result.status) << args[1];
        EXPECT_EQ(0u, result.err.rfind("lfxhost: check", 0)) << result.err;
    }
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
