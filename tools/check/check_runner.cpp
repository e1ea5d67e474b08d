/*
 * Goes through the check table in order, runs each wanted check here or in a child, and collects
 * the outcomes and their counts in a Report. Where this process loads the module, it does so just
 * before the first wanted check that needs it; if that fails, each later check that needs the
 * module fails with the same reason. The format functions turn outcomes and reports into text or
 * JSON.
 */
#include "tools/check/check_runner.h"

#include <cstdio>

#include "tools/json_text.h"

namespace lfxhost::check {
namespace {

// An empty list means that every check is wanted. Names must match exactly.
bool Wanted(const CheckEntry& check, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& name : only) {
        if (name == check.name) return true;
    }
    return false;
}

void Count(const Result& result, Report* report) {
    switch (result.state) {
        case State::Pass:
            ++report->passed;
            break;
        case State::Warn:
            ++report->warnings;
            break;
        case State::Fail:
            ++report->failed;
            break;
        case State::Skip:
            ++report->skipped;
            break;
    }
}

}  // namespace

const char* StateName(State state) {
    switch (state) {
        case State::Pass:
            return "PASS";
        case State::Warn:
            return "WARN";
        case State::Fail:
            return "FAIL";
        case State::Skip:
            return "SKIP";
    }
    // Reached only by a value outside the four enumerators, which is shown as a failure.
    return "FAIL";
}

Report RunChecks(Target* target, const TargetLoader& load, const std::vector<std::string>& only,
                 const std::function<void(const CheckOutcome&)>& progress, const Isolation& isolation) {
    Report report;
    bool loaded = false;
    std::string loadError;
#ifdef _WIN32
    // Each child loads the DLL for itself; this process never runs the module's code.
    const bool loadHere = !isolation.isolated;
#else
    // A forked child is a copy of this process, so a module loaded here is loaded in the children
    // that follow too.
    const bool loadHere = true;
#endif
    for (int i = 0; i < CheckCount(); ++i) {
        const CheckEntry& check = Checks()[i];
        if (!Wanted(check, only)) continue;
        // A non-empty `loadError` also records that loading was tried and failed, so it is not
        // tried again.
        if (loadHere && !check.beforeLoad && !loaded && loadError.empty()) {
            if (load(target, &loadError)) loaded = true;
            // Without a text here, a loader that fails silently would be called again for the next
            // check.
            if (!loaded && loadError.empty()) loadError = "the module could not be loaded";
        }
        CheckOutcome outcome{&check, {}};
        // Tests `loadHere` because an isolated Windows run never sets `loaded` in this process,
        // yet its checks must still be started.
        if (loadHere && !check.beforeLoad && !loaded) {
            outcome.result = Fail(loadError);
        } else if (isolation.isolated) {
            outcome.result = RunGroupIsolated(check, target, isolation);
        } else {
            outcome.result = RunGroup(check, *target);
        }
        Count(outcome.result, &report);
        // Has to come before push_back, which moves the outcome and its reason away.
        if (progress) progress(outcome);
        report.outcomes.push_back(std::move(outcome));
    }
    return report;
}

std::string FormatOutcome(const CheckOutcome& outcome) {
    return std::string(StateName(outcome.result.state)) + "  " + outcome.check->name + ": " + outcome.result.reason + "\n";
}

std::string FormatSummary(const Report& report) {
    std::string text = std::to_string(report.passed) + " passed, " + std::to_string(report.failed) + " failed, " +
                       std::to_string(report.warnings) + " warnings";
    if (report.skipped > 0) text += ", " + std::to_string(report.skipped) + " not applicable";
    return text + "\n";
}

std::string FormatReportJson(const Report& report) {
    std::string text = "{\n  \"checks\": [\n";
    for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
        const CheckOutcome& outcome = report.outcomes[i];
        // JSON allows no comma after the last element: with three outcomes, the first two lines
        // end in a comma and the third does not.
        text += std::string("    {\"name\": ") + JsonString(outcome.check->name) + ", \"state\": " +
                JsonString(StateName(outcome.result.state)) + ", \"reason\": " + JsonString(outcome.result.reason) + "}" +
                (i + 1 < report.outcomes.size() ? ",\n" : "\n");
    }
    text += "  ],\n  \"passed\": " + std::to_string(report.passed) + ",\n  \"failed\": " + std::to_string(report.failed) +
            ",\n  \"warnings\": " + std::to_string(report.warnings) + ",\n  \"skipped\": " +
            std::to_string(report.skipped) + "\n}\n";
    return text;
}

}  // namespace lfxhost::check
