// The module lock count: every live object, every outside reference to the class object and
// every LockServer(TRUE) holds one. DllCanUnloadNow answers from it.
#pragma once

#include "platform/platform.h"

LONG Lock();
LONG Unlock();
LONG ModuleLockCount();
