// The program side of `lfxhost check`: joins the apartment, registers the reference components,
// finds the module (the DLL file in the Windows build, the linked one natively), runs the checks
// and prints them.
#include "tools/check/check_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tools/check/check_group.h"
#include "tools/check/check_options.h"
#include "tools/check/check_runner.h"
#include "tools/exit_status.h"
#include "tools/host/module_loader.h"
#include "tools/host/session.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

constexpr const char* kWho = "lfxhost check";

#ifdef _WIN32
// The DLL to check, which must be there before any check runs.
bool ModulePath(const std::string& given, std::wstring* path, std::string* error) {
    std::filesystem::path file;
    if (!ModuleFile(given, &file, error)) return false;
    std::error_code code;
    if (!std::filesystem::is_regular_file(file, code)) {
        *error = "no module at " + ModuleName(given);
        return false;
    }
    *path = file.wstring();
    return true;
}
#endif

// Loads the module into the loader and hands its exports to the checks.
bool LoadTarget(ModuleLoader* module, Target* target, std::string* error) {
#ifdef _WIN32
    const HRESULT hr = module->LoadFile(target->modulePath);
    if (FAILED(hr)) {
        *error = "cannot load the module: " + HresultText(hr);
        return false;
    }
    target->moduleHandle = module->handle();
    target->getClassObject = module->getClassObject();
    target->canUnloadNow = module->canUnloadNow();
    if (target->getClassObject == nullptr) {
        *error = "the module does not export DllGetClassObject";
        return false;
    }
    return true;
#else
    if (!module->Load({}, error)) return false;
    target->getClassObject = module->getClassObject();
    target->canUnloadNow = module->canUnloadNow();
    return true;
#endif
}

}  // namespace

int RunCheckCommand(int argc, const char* const* argv) {
    CheckOptions options;
    std::string error;
    if (!ParseCheckOptions(argc, argv, &options, &error)) return ReportError(kWho, error, kUsageError);
    if (options.help) {
        std::fputs(CheckUsageText().c_str(), stdout);
        return kSuccess;
    }
    std::vector<Setting> settings;
    if (!CollectSettings(options.apo, &settings, &error)) return ReportError(kWho, error, kUsageError);
    // The module is loaded by the runner, after the checks that must see it unloaded; each check
    // makes the endpoints of its objects.
    Session session;
    if (!session.Open({.apartment = true, .referenceComponents = options.apo.registerComponents}, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }

    Target target;
    target.clsid = options.apo.clsid;
    target.soakSeconds = options.seconds;
    target.settings = std::move(settings);
#ifdef _WIN32
    if (!ModulePath(options.apo.apoPath, &target.modulePath, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
#endif
    ModuleLoader module;
    const TargetLoader load = [&module](Target* t, std::string* why) { return LoadTarget(&module, t, why); };
    if (!options.childGroup.empty()) {
        // The child of an isolated group: its result goes to the parent, and it ends here.
        StartChildWatch(options.callTimeout);
        const Report report = RunChecks(&target, load, {options.childGroup}, {});
        FinishChild(report.outcomes.empty() ? Fail("no such check") : report.outcomes[0].result);
    }
#ifndef _WIN32
    // The linked module is there from the start.
    load(&target, &error);
#endif
    // Every group runs in a child that repeats this command line, so that a module that crashes
    // or hangs fails that group alone.
    Isolation isolation;
    isolation.isolated = true;
    isolation.callTimeout = options.callTimeout;
    isolation.arguments.assign(argv + 2, argv + argc);
    const Report report = RunChecks(
        &target, load, options.only,
        [&options](const CheckOutcome& outcome) {
            if (options.json) return;
            std::fputs(FormatOutcome(outcome).c_str(), stdout);
            std::fflush(stdout);
        },
        isolation);
    std::fputs(options.json ? FormatReportJson(report).c_str() : FormatSummary(report).c_str(), stdout);
    return report.failed > 0 ? kRunFailed : kSuccess;
}

}  // namespace lfxhost::check
