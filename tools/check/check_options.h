// The command line of `lfxhost check`.
#pragma once

#include <string>
#include <vector>

#include "tools/module_options.h"

namespace lfxhost::check {

struct CheckOptions {
    bool help = false;
    // The module, its class and the settings its objects are initialized with.
    ApoOptions apo;
    bool json = false;
    double seconds = 2.0;
    // --only NAME (repeatable): run just these checks.
    std::vector<std::string> only;
};

// Parses argv[2] to argv[argc - 1] (argv[1] is "check"). On failure returns false with the
// reason in `error`, in one line.
bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions* options, std::string* error);

std::string CheckUsageText();

}  // namespace lfxhost::check
