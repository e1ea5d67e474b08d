// The command line of `lfxhost check`.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace lfxhost::check {

struct CheckOptions {
    bool help = false;
    // --apo: the DLL to check (Windows build); empty for ZAVOLFXAPO.dll beside the program.
    std::string apoPath;
    CLSID clsid{};
    bool json = false;
    double seconds = 2.0;
    bool registerComponents = true;
    // --only NAME (repeatable): run just these checks.
    std::vector<std::string> only;
};

// Parses argv[2] to argv[argc - 1] (argv[1] is "check"). On failure returns false with the
// reason in `error`, in one line.
bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions* options, std::string* error);

std::string CheckUsageText();

}  // namespace lfxhost::check
