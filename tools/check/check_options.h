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
    // --call-timeout SECONDS: the time limit of one call into the module.
    double callTimeout = 5.0;
    // `check --child GROUP ...`, not in the help: this process is the child that runs one group
    // for its parent (see check_group.h).
    std::string childGroup;
};

// Parses argv[2] to argv[argc - 1] (argv[1] is "check"); `--child GROUP` may come first. On failure returns false with the
// reason in `error`, in one line.
bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions* options, std::string* error);

std::string CheckUsageText();

}  // namespace lfxhost::check
