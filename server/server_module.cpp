/*
 * Holds the module's one global state: construction fills the class table and sets up its lock,
 * destruction drops the cached class object, and the lock-count functions work on the same global.
 */
#include "server/server_module.h"

#include "server/class_factory.h"
#include "server/lfx_apo_object.h"
#include "lfx/module_identity.h"
#include "server/module_lock.h"
#include "server/module_scripts.h"

CServerModule::CServerModule(InstanceCreator createInstance)
    : classTable{{&CLSID_ZAVOLFX, RunClassRegistryScript, CreateClassObject, createInstance,
                  nullptr}},
      libraryId(LIBID_ZAVOLFXAPOLib) {
    // A constructor returns no status, so the failure is kept for ModuleEntryResult.
    initFailed = !classTableLock.Initialize();
}

CServerModule::~CServerModule() {
    for (ClassEntry& entry : classTable) {
        IUnknown* classObject = entry.classObject.exchange(nullptr);
        // The exchange has already emptied the entry, so the table's reference is released once.
        if (classObject != nullptr) classObject->Release();
    }
    classTableLock.Delete();
}

CServerModule serverModule(CreateLfxApoInstance);

BOOL ModuleEntryResult(const CServerModule& module, DWORD reason) {
    return reason == DLL_PROCESS_ATTACH && module.initFailed ? FALSE : TRUE;
}

// The module lock count lives in the module state; interlocked on every build.
LONG Lock() { return ++serverModule.lockCount; }
// Returns the new count: from 1 it gives 0.
LONG Unlock() { return --serverModule.lockCount; }
LONG ModuleLockCount() { return serverModule.lockCount.load(); }
