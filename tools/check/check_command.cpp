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
#include "tools/check/check_options.h"
#include "tools/check/check_runner.h"
#include "tools/com_session.h"
#include "tools/exit_status.h"
#include "tools/hresult_text.h"
#include "wave/file_io.h"

#ifndef _WIN32
// The module linked into the native program.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT DllCanUnloadNow();
#endif

namespace lfxhost::check {
namespace {

constexpr const char* kWho = "lfxhost check";

#ifdef _WIN32

template <typename Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

bool ModulePath(const std::string& given, std::wstring* path, std::string* error) {
    std::filesystem::path file;
    if (given.empty()) {
        WCHAR name[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) {
            *error = "cannot find the folder of lfxhost.exe";
            return false;
        }
        file = std::filesystem::path(std::wstring(name, length)).parent_path() / L"ZAVOLFXAPO.dll";
    } else if (!wave::ToFilePath(given, &file)) {
        *error = "--apo: cannot use the path " + given;
        return false;
    }
    std::error_code code;
    file = std::filesystem::absolute(file, code);
    if (!std::filesystem::is_regular_file(file, code)) {
        *error = "no module at " + (given.empty() ? std::string("ZAVOLFXAPO.dll beside lfxhost.exe") : given);
        return false;
    }
    *path = file.wstring();
    return true;
}

bool LoadDll(Target* target, std::string* error) {
    const HMODULE module = LoadLibraryExW(target->modulePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        *error = "cannot load the module: " + HresultText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    target->moduleHandle = module;
    target->getClassObject = Export<GetClassObjectFunction>(module, "DllGetClassObject");
    target->canUnloadNow = Export<CanUnloadNowFunction>(module, "DllCanUnloadNow");
    if (target->getClassObject == nullptr) {
        *error = "the module does not export DllGetClassObject";
        return false;
    }
    return true;
}

void FreeDll(Target* target) {
    if (target->moduleHandle == nullptr) return;
    if (target->canUnloadNow == nullptr || target->canUnloadNow() == S_OK) {
        FreeLibrary(static_cast<HMODULE>(target->moduleHandle));
    }
    target->moduleHandle = nullptr;
}

#endif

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
    const ComApartment apartment;
    if (FAILED(apartment.result())) return ReportError(kWho, "CoInitializeEx failed", kRunFailed);
    ReferenceComponents components;
    if (options.apo.registerComponents && FAILED(components.Register())) {
        return ReportError(kWho, "registering the reference components failed", kRunFailed);
    }

    Target target;
    target.clsid = options.apo.clsid;
    target.soakSeconds = options.seconds;
    target.settings = std::move(settings);
    ModuleLoader load;
#ifdef _WIN32
    if (!ModulePath(options.apo.apoPath, &target.modulePath, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    load = &LoadDll;
#else
    load = [](Target* t, std::string*) {
        t->getClassObject = &DllGetClassObject;
        t->canUnloadNow = &DllCanUnloadNow;
        return true;
    };
    // The linked module is there from the start.
    load(&target, &error);
#endif
    const Report report = RunChecks(&target, load, options.only, [&options](const CheckOutcome& outcome) {
        if (options.json) return;
        std::fputs(FormatOutcome(outcome).c_str(), stdout);
        std::fflush(stdout);
    });
    std::fputs(options.json ? FormatReportJson(report).c_str() : FormatSummary(report).c_str(), stdout);
#ifdef _WIN32
    FreeDll(&target);
#endif
    return report.failed > 0 ? kRunFailed : kSuccess;
}

}  // namespace lfxhost::check
