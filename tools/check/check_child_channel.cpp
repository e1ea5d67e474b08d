/*
 * Carries one check's result from a child process to its parent as a single marked line. The child
 * builds the line in a fixed buffer and writes it with one call. The parent searches everything it
 * has read so far for the marker, splits the line back into state and reason, and cuts it out of
 * the text to get the rest.
 */
#include "tools/check/check_child_channel.h"

#include <cstring>

#include "tools/check/check_runner.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lfxhost::check {
namespace {

constexpr char kMarker[] = "@@lfxhost-check-child@@ ";

#ifndef _WIN32
int g_descriptor = -1;
#endif

// Stops at index size - 2, so of 4096 bytes at least two stay free and the closing line feed,
// stored without a check, always fits; a longer reason is cut. Line breaks become blanks because
// the parent takes the first line feed after the marker as the end of the report.
void Append(char* line, std::size_t size, std::size_t* length, const char* text) {
    for (; *text != '\0' && *length + 2 < size; ++text) {
        line[(*length)++] = *text == '\n' || *text == '\r' ? ' ' : *text;
    }
}

}  // namespace

void SetChildReportChannel(int descriptor) {
#ifdef _WIN32
    (void)descriptor;
#else
    g_descriptor = descriptor;
#endif
}

void WriteChildReport(const char* state, const char* reason) {
    // Static storage keeps the 4096 bytes off the stack, which may be nearly used up when a crash
    // handler calls this.
    static char line[4096];
    std::size_t length = 0;
    // A line of its own, whatever the module left unfinished.
    line[length++] = '\n';
    Append(line, sizeof line, &length, kMarker);
    Append(line, sizeof line, &length, state);
    Append(line, sizeof line, &length, " ");
    Append(line, sizeof line, &length, reason);
    line[length++] = '\n';
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
#else
    if (write(g_descriptor, line, length) < 0) return;
#endif
}

bool FindChildReport(const std::string& written, Result* result) {
    const std::size_t start = written.find(kMarker);
    if (start == std::string::npos) return false;
    const std::size_t end = written.find('\n', start);
    // Without its line feed the report may still be on its way in a later block, so the caller has
    // to read on.
    if (end == std::string::npos) return false;
    const std::string line = written.substr(start + std::strlen(kMarker), end - start - std::strlen(kMarker));
    // "PASS all good" splits at index 4 into "PASS" and "all good"; a line without a blank is all
    // state and leaves the reason empty.
    const std::size_t blank = line.find(' ');
    const std::string state = line.substr(0, blank);
    result->reason = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    for (const State candidate : {State::Pass, State::Warn, State::Fail, State::Skip}) {
        if (state == StateName(candidate)) {
            result->state = candidate;
            return true;
        }
    }
    // An unknown state word still counts as a report, so the caller stops reading, but it makes
    // the check fail.
    result->state = State::Fail;
    result->reason = "the child reported '" + line + "'";
    return true;
}

std::string WithoutChildReport(const std::string& written) {
    // The line feed written before the marker is cut as well: "abc", the report and "xyz" become
    // "abcxyz".
    const std::size_t start = written.find(std::string("\n") + kMarker);
    if (start == std::string::npos) return written;
    const std::size_t end = written.find('\n', start + 1);
    return written.substr(0, start) + (end == std::string::npos ? std::string() : written.substr(end + 1));
}

}  // namespace lfxhost::check
