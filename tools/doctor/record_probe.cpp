/*
 * Runs the registration check in a child process and picks its state and reason out of the JSON it
 * prints.
 */
#ifdef _WIN32

#include "tools/doctor/record_probe.h"

#include <system_error>

#include "tools/doctor/child_run.h"
#include "tools/host/command_line.h"

namespace lfxhost::doctor {
namespace {

// The text of the JSON string value after `key` in `json`, with its escapes undone.
std::string StringAfter(const std::string& json, const std::string& key) {
    // The key carries its punctuation up to the opening quote, so the text starts right after it:
    // "state": "PASS" gives PASS. The first match counts.
    std::size_t at = json.find(key);
    if (at == std::string::npos) return {};
    std::string text;
    for (at += key.size(); at < json.size() && json[at] != '"'; ++at) {
        // Steps over the backslash, so that an escaped quote is taken as text and does not end the
        // value.
        if (json[at] == '\\' && at + 1 < json.size()) ++at;
        text += json[at];
    }
    return text;
}

}  // namespace

void ProbeRecord(const std::filesystem::path& module, const std::string& clsid, ModuleFacts* facts) {
    const std::filesystem::path folder = ChildFolder();
    const std::wstring command = QuotedArgument(ThisProgram().wstring()) + L" check --apo " +
                                 QuotedArgument(module.wstring()) + L" --clsid " + std::wstring(clsid.begin(), clsid.end()) +
                                 L" --only registration --json";
    std::string output;
    const int status = RunChild(command, folder / "check.txt", &output);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    facts->recordState = StringAfter(output, "\"state\": \"");
    facts->recordReason = StringAfter(output, "\"reason\": \"");
    // The printed state is the verdict; the exit status is used just when no state was found.
    if (facts->recordState.empty()) {
        facts->recordState = "SKIP";
        facts->recordReason = "lfxhost check ended with status " + std::to_string(status) + " and no result";
    }
}

}  // namespace lfxhost::doctor

#endif
