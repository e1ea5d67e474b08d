// Every verb's command line as a user types it, through the built program: what each verb says
// about an option whose value is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tool_test_files.h"

namespace {

using tooltest::RunTool;
using tooltest::ToolResult;

struct Verb {
    const char* name;  // empty for the processing run
    const char* who;   // how the verb's errors begin
    // Every option of the verb that takes a value.
    std::vector<std::string> options;
};

const Verb kVerbs[] = {
    {"", "lfxhost: ",
     {"--apo", "--clsid", "--set", "--settings", "--out-layout", "--period-ms", "--output-rate", "--encoding",
      "--rf64"}},
    {"measure", "lfxhost measure: ",
     {"--apo", "--clsid", "--set", "--settings", "--in-layout", "--out-layout", "--rate", "--period-ms", "--level",
      "--sweep-seconds", "--settle-seconds", "--plot"}},
    {"check", "lfxhost check: ", {"--apo", "--clsid", "--set", "--settings", "--seconds", "--only"}},
    {"inf", "lfxhost inf: ",
     {"--apo", "--clsid", "--hwid", "--device", "--filter", "--components", "--extension-id", "--settings", "--out"}},
};

struct Case {
    std::vector<std::string> args;
    const char* who;
    std::string option;
    std::string needs;
};

// Each option of each verb alone at the end of the line, and the options of two values with only
// the first given.
std::vector<Case> MissingValueCases() {
    std::vector<Case> cases;
    for (const Verb& verb : kVerbs) {
        for (const std::string& option : verb.options) {
            std::vector<std::string> args;
            if (*verb.name != '\0') args.push_back(verb.name);
            args.push_back(option);
            cases.push_back({args, verb.who, option, "needs a value"});
        }
    }
    const std::string both = "needs SECONDS and NAME=VALUE";
    cases.push_back({{"--change-at"}, "lfxhost: ", "--change-at", both});
    cases.push_back({{"--change-at", "1"}, "lfxhost: ", "--change-at", both});
    cases.push_back({{"measure", "--change-at"}, "lfxhost measure: ", "--change-at", both});
    cases.push_back({{"measure", "--change-at", "1"}, "lfxhost measure: ", "--change-at", both});
    return cases;
}

// Checks that an option given last without its value is a usage error of one line that names the
// option and says that it needs a value, in every verb, with nothing on standard output.
TEST(CommandLineTest, OptionWithoutItsValueIsAUsageError) {
    tooltest::TempFolder scratch;
    for (const Case& c : MissingValueCases()) {
        std::string line;
        for (const std::string& arg : c.args) line += " " + arg;
        SCOPED_TRACE("lfxhost" + line);
        const ToolResult result = RunTool(scratch, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.rfind(c.who, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.option), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.needs), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
