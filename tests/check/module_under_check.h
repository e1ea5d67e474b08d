// The check module as `lfxhost check` meets it: natively linked into this program, in the
// Windows build the DLL beside it, loaded for one test and freed after it so that every test
// starts from a freshly loaded module.
#pragma once

#include <string>

#include "tests/check_module/faults.h"
#include "tools/check/check.h"
#include "tools/check/check_group.h"

namespace checktest {

class ModuleUnderCheck {
public:
    ModuleUnderCheck();
    ~ModuleUnderCheck();
    ModuleUnderCheck(const ModuleUnderCheck&) = delete;
    ModuleUnderCheck& operator=(const ModuleUnderCheck&) = delete;

    // False with the reason when the module could not be loaded.
    bool Load(std::string* error);
    lfxhost::check::Target& target() { return target_; }
    // Groups in child processes with this call time limit: natively forks of this program, in
    // the Windows build lfxhost.exe given the module's DLL and class.
    lfxhost::check::Isolation isolation(double callTimeout) const;

private:
    lfxhost::check::Target target_;
};

// Sets the fault the module's next objects show.
void SelectFault(checkmodule::Fault fault);

// The check of that name from the table, or null.
const lfxhost::check::CheckEntry* FindCheck(const std::string& name);

}  // namespace checktest
