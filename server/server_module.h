// The module-wide state of the COM server: the module lock count, the class table with the one
// creatable class ZAVOLFX and the lock that serialises the first creation of its class object,
// and the type library's identifier.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/object_lock.h"
#include "platform/platform.h"

// Creates an object of the class, standalone (outer null) or aggregated.
using InstanceCreator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
// Creates the class object, which creates objects with the given instance creator.
using ClassObjectCreator = HRESULT (*)(InstanceCreator createInstance, REFIID riid, void** ppv);
// Writes (true) or removes (false) the class's registry entries.
using RegistryHook = HRESULT (*)(bool doRegister);

struct ClassEntry {
    const CLSID* classId;
    RegistryHook registryHook;
    ClassObjectCreator createClassObject;
    InstanceCreator createInstance;
    // Null until the first successful DllGetClassObject for the class, then kept until unload.
    // The table's own reference on it does not hold the module lock. Later callers read it
    // without taking classTableLock, so it is published with release and read with acquire.
    std::atomic<IUnknown*> classObject;
};

constexpr std::size_t kClassCount = 1;

class CServerModule {
public:
    // The class table is filled before the module's own body runs: its entries are members that
    // are initialised first. A failure to initialise classTableLock sets initFailed.
    explicit CServerModule(InstanceCreator createInstance);
    // Ends the module before its class table: the table then releases its cached class objects
    // (each destroyed unless a client still holds it) and deletes classTableLock.
    ~CServerModule();
    CServerModule(const CServerModule&) = delete;
    CServerModule& operator=(const CServerModule&) = delete;

    std::atomic<LONG> lockCount{0};
    ClassEntry classTable[kClassCount];
    ObjectLock classTableLock;
    GUID libraryId;
    bool initFailed = false;
};

// The one module state of the loaded module. Its class entry creates CLfxApo objects.
extern CServerModule serverModule;

// The answer DllMain gives for `reason`: FALSE for DLL_PROCESS_ATTACH when the module's start-up
// failed, so that the load is refused; TRUE otherwise.
BOOL ModuleEntryResult(const CServerModule& module, DWORD reason);
