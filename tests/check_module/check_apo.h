// A small LFX APO that keeps the engine's contract unless a fault is switched on (faults.h): it
// passes every input channel through a delay of 32 frames, takes 32-bit float at 44100 or
// 48000 Hz in 1 to 8 channels, suggests float for PCM, validates its lock, registers a
// notification client with the endpoint enumerator, and counts itself in the module lock.
#pragma once

#include "platform/platform.h"

namespace checkmodule {

extern const CLSID kCheckApoClsid;

// The module lock count: live objects, outside references to the class object, LockServer.
void LockModule();
void UnlockModule();
long ModuleLockCount();
// For tests of the linked module: forgets the locks that objects leaked on purpose (the
// reference-leak fault), so that the next test starts from an unlocked module.
void ForgetModuleLocks();

// Creates an object for `riid` (standalone: `outer` is ignored by the caller's choice).
HRESULT CreateCheckApo(REFIID riid, void** ppv);

}  // namespace checkmodule
