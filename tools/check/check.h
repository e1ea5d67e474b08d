// The conformance checks of `lfxhost check`: what a check is, what it reports, and the module it
// runs on. Each check is one file of this folder with one function, listed in check_table.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/host/module_loader.h"
#include "tools/setting.h"

namespace lfxhost::check {

// FAIL: the module breaks the contract. WARN: it keeps the contract but something will hurt in
// practice (or cannot be told apart from a fault). SKIP: the check does not apply to this module
// or this build; it counts neither as passed nor as failed.
enum class State { Pass, Warn, Fail, Skip };

struct Result {
    State state = State::Pass;
    std::string reason;
};

inline Result Pass(std::string reason) { return {State::Pass, std::move(reason)}; }
inline Result Warn(std::string reason) { return {State::Warn, std::move(reason)}; }
inline Result Fail(std::string reason) { return {State::Fail, std::move(reason)}; }
inline Result Skip(std::string reason) { return {State::Skip, std::move(reason)}; }

// The module under check and its class. In the Windows build the module is a DLL file, loaded by
// the runner after the checks that must see it unloaded; natively it is linked into the program.
struct Target {
    GetClassObjectFunction getClassObject = nullptr;
    CanUnloadNowFunction canUnloadNow = nullptr;
    CLSID clsid{};
    // The DLL file; empty for a linked module.
    std::wstring modulePath;
    // The loaded DLL (an HMODULE), null natively and before the runner loaded it.
    void* moduleHandle = nullptr;
    // How long the soak check runs.
    double soakSeconds = 2.0;
    // What the system-effects store holds when the checks initialize an object (--settings, then
    // --set; later ones win).
    std::vector<Setting> settings;
};

using CheckFunction = Result (*)(const Target& target);

struct CheckEntry {
    const char* name;
    CheckFunction run;
    // True for the checks that load and free the DLL themselves: they run before the runner
    // loads it for the others.
    bool beforeLoad;
};

// The checks in the order they run.
const CheckEntry* Checks();
int CheckCount();

}  // namespace lfxhost::check
