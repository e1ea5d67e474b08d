// The exit statuses of every lfxhost verb, and its one-line error: 0 when the work was done (or
// every check passed), 1 when the run or a check failed, 2 when the command line was wrong; an
// interrupted run ends with 128 plus the signal.
#pragma once

#include <cstdio>
#include <string>

namespace lfxhost {

constexpr int kSuccess = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// Writes "WHO: ERROR" as one line on standard error and returns `status`.
inline int ReportError(const char* who, const std::string& error, int status) {
    std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return status;
}

}  // namespace lfxhost
