// The line an isolated group's child reports its result with, and where it writes it: a pipe
// natively, its standard output on Windows. The line is marked, so that whatever the module
// itself prints cannot be taken for it.
#pragma once

#include <string>

#include "tools/check/check.h"

namespace lfxhost::check {

// The child's exit status after a crash or a hang; the parent goes by the report, not by these.
constexpr int kChildCrashedStatus = 3;
constexpr int kChildHungStatus = 4;

// Natively the write end of the parent's pipe; on Windows the channel is standard output.
void SetChildReportChannel(int descriptor);

// Writes "<marker> STATE reason" with one system call and no allocation (a signal handler and
// an exception filter call it). Line ends in the reason become blanks.
void WriteChildReport(const char* state, const char* reason);

// Finds the report in what the child wrote; false when there is none (yet).
bool FindChildReport(const std::string& written, Result* result);

// What the child wrote that is not its report, for the parent's standard error.
std::string WithoutChildReport(const std::string& written);

}  // namespace lfxhost::check
