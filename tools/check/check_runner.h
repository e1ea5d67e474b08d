// Runs the checks on a module and reports them: one line per check and a summary line, or JSON.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/check/check.h"
#include "tools/check/check_group.h"

namespace lfxhost::check {

// "PASS", "WARN", "FAIL" or "SKIP", as each line of the report begins.
const char* StateName(State state);

struct CheckOutcome {
    const CheckEntry* check;
    Result result;
};

struct Report {
    std::vector<CheckOutcome> outcomes;
    int passed = 0;
    int failed = 0;
    int warnings = 0;
    int skipped = 0;
};

// Loads the module into `target` (sets getClassObject, canUnloadNow and moduleHandle); false with
// the reason when it cannot. Called once, after the checks that must see the module unloaded.
using TargetLoader = std::function<bool(Target* target, std::string* error)>;

// Runs every check, or those named in `only` when it is not empty, in table order, each in a
// child process when `isolation` says so (the Windows child then loads the module itself).
// `progress` gets each outcome as soon as it is known.
Report RunChecks(Target* target, const TargetLoader& load, const std::vector<std::string>& only,
                 const std::function<void(const CheckOutcome&)>& progress, const Isolation& isolation = {});

// "PASS  com: ..." for one outcome, with its line end.
std::string FormatOutcome(const CheckOutcome& outcome);
// "10 passed, 1 failed, 1 warnings" (and ", 1 not applicable" when a check was skipped).
std::string FormatSummary(const Report& report);
std::string FormatReportJson(const Report& report);

}  // namespace lfxhost::check
