// The lock count of the reference components' module: every live component, every outside
// reference to one of its class objects and every LockServer(TRUE) holds one. The module's
// DllCanUnloadNow answers from it, and tests read it to see that objects are destroyed.
#pragma once

#include "platform/platform.h"

namespace refcomp {

void LockModule();
void UnlockModule();
LONG ModuleLockCount();

}  // namespace refcomp
