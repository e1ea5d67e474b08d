#include "server/server_module.h"

#include "apo/registration.h"
#include "server/class_factory.h"
#include "server/lfx_apo_object.h"
#include "server/module_lock.h"
#include "server/module_scripts.h"

namespace {

// {D7902A3C-78D7-473F-B65E-A226D5402D20}, the library id of the module's type library.
constexpr GUID kLibraryId = {
    0xD7902A3C, 0x78D7, 0x473F, {0xB6, 0x5E, 0xA2, 0x26, 0xD5, 0x40, 0x2D, 0x20}};

}  // namespace

CServerModule::CServerModule(InstanceCreator createInstance)
    : classTable{{&CLSID_ZAVOLFX, RunClassRegistryScript, CreateClassObject, createInstance,
                  nullptr}},
      libraryId(kLibraryId) {
    initFailed = !classTableLock.Initialize();
}

CServerModule::~CServerModule() {
    for (ClassEntry& entry : classTable) {
        IUnknown* classObject = entry.classObject.exchange(nullptr);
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
LONG Unlock() { return --serverModule.lockCount; }
LONG ModuleLockCount() { return serverModule.lockCount.load(); }
