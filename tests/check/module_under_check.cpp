/*
 * Prepares the check module as a target for the checks and picks the fault it shows. The
 * constructor fills in what is known without loading, Load adds the entry points, and the
 * destructor undoes both the load and the fault. The fault travels in an environment variable,
 * state the whole process shares, so it would outlast a test unless reset.
 */
#include "tests/check/module_under_check.h"

#include <cstdlib>

#include "tests/check_module/check_apo.h"
#include "tests/unit/lfxhost/run_tool.h"
#include "tools/audio_format.h"
#include "tools/wide_string.h"

#ifndef _WIN32
#include "tests/check_module/entry_points.h"
#endif

namespace checktest {
namespace {

#ifdef _WIN32
std::wstring ModulePath() {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\')) + L"\\lfxcheckmodule.dll";
}

// A missing export comes back as null through both casts, which Load relies on to report it.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
#endif

}  // namespace

ModuleUnderCheck::ModuleUnderCheck() {
    target_.clsid = checkmodule::kCheckApoClsid;
    target_.soakSeconds = 0.2;
#ifdef _WIN32
    // Set before Load because callers may need the path earlier, for instance to register the
    // class.
    target_.modulePath = ModulePath();
#endif
}

ModuleUnderCheck::~ModuleUnderCheck() {
    SelectFault(checkmodule::Fault::None);
#ifdef _WIN32
    if (target_.moduleHandle != nullptr) FreeLibrary(static_cast<HMODULE>(target_.moduleHandle));
#else
    checkmodule::ForgetModuleLocks();
#endif
}

bool ModuleUnderCheck::Load(std::string* error) {
#ifdef _WIN32
    const HMODULE module = LoadLibraryW(target_.modulePath.c_str());
    if (module == nullptr) {
        *error = "cannot load lfxcheckmodule.dll";
        return false;
    }
    // Stored before the entry points are tested, so the destructor frees the DLL even when Load
    // then returns false.
    target_.moduleHandle = module;
    target_.getClassObject = Export<lfxhost::GetClassObjectFunction>(module, "DllGetClassObject");
    target_.canUnloadNow = Export<lfxhost::CanUnloadNowFunction>(module, "DllCanUnloadNow");
#else
    target_.getClassObject = &CheckModuleGetClassObject;
    target_.canUnloadNow = &CheckModuleCanUnloadNow;
#endif
    if (target_.getClassObject == nullptr || target_.canUnloadNow == nullptr) {
        *error = "the check module lacks its entry points";
        return false;
    }
    return true;
}

lfxhost::check::Isolation ModuleUnderCheck::isolation(double callTimeout) const {
    lfxhost::check::Isolation isolation;
    isolation.isolated = true;
    isolation.callTimeout = callTimeout;
#ifdef _WIN32
    const std::string program = tooltest::ProgramPath();
    isolation.program.assign(program.begin(), program.end());
    // Handles and function pointers mean nothing in another process, so the child gets the DLL's
    // path and class id as text.
    isolation.arguments = {"--apo", lfxhost::Utf8(target_.modulePath), "--clsid", lfxhost::GuidText(target_.clsid)};
#endif
    return isolation;
}

void SelectFault(checkmodule::Fault fault) {
    const char* name = checkmodule::FaultName(fault);
#ifdef _WIN32
    SetEnvironmentVariableA("LFX_CHECK_MODULE_FAULT", name);
#else
    // The final 1 overwrites an earlier fault; with 0 the first one selected would stay.
    setenv("LFX_CHECK_MODULE_FAULT", name, 1);
#endif
}

const lfxhost::check::CheckEntry* FindCheck(const std::string& name) {
    for (int i = 0; i < lfxhost::check::CheckCount(); ++i) {
        if (name == lfxhost::check::Checks()[i].name) return &lfxhost::check::Checks()[i];
    }
    return nullptr;
}

}  // namespace checktest
