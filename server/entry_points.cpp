#include "server/entry_points.h"

#include "lfx/lfx_apo_registration.h"
#include "server/module_lock.h"
#include "server/module_scripts.h"
#include "server/type_library.h"

namespace {

ClassEntry* FindClassEntry(CServerModule& module, REFCLSID clsid) {
    for (ClassEntry& entry : module.classTable)
        if (IsEqualCLSID(*entry.classId, clsid)) return &entry;
    return nullptr;
}

// Creates the entry's class object unless another thread did so first. The table's reference is
// the one the creator hands back for IUnknown.
HRESULT CreateCachedClassObject(CServerModule& module, ClassEntry& entry) {
    if (!module.classTableLock.initialized) return E_UNEXPECTED;
    ObjectLockGuard guard(&module.classTableLock);
    if (entry.classObject.load(std::memory_order_acquire) != nullptr) return S_OK;
    IUnknown* created = nullptr;
    const HRESULT hr =
        entry.createClassObject(entry.createInstance, IID_IUnknown, reinterpret_cast<void**>(&created));
    if (SUCCEEDED(hr)) entry.classObject.store(created, std::memory_order_release);
    return hr;
}

// Script 101 and the class entries' scripts, then the type library. Runs with the thread locale
// set to the system default, so that the scripts' 8-bit text is read with the system's code page.
HRESULT RegisterComLayers() {
    const LCID callerLocale = GetThreadLocale();
    SetThreadLocale(LOCALE_SYSTEM_DEFAULT);
    HRESULT hr = RunModuleRegistryScript(kModuleScriptId, true);
    for (ClassEntry& entry : serverModule.classTable) {
        if (FAILED(hr)) break;
        hr = entry.registryHook(true);
    }
    if (SUCCEEDED(hr)) hr = RegisterModuleTypeLibrary();
    SetThreadLocale(callerLocale);
    return hr;
}

}  // namespace

HRESULT GetClassObject(CServerModule& module, REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    ClassEntry* entry = FindClassEntry(module, clsid);
    if (entry == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    HRESULT hr = S_OK;
    if (entry->classObject.load(std::memory_order_acquire) == nullptr) {
        hr = CreateCachedClassObject(module, *entry);
        if (FAILED(hr)) return hr;
    }
    IUnknown* classObject = entry->classObject.load(std::memory_order_acquire);
    if (classObject != nullptr) hr = classObject->QueryInterface(riid, ppv);
    if (*ppv == nullptr && hr == S_OK) hr = CLASS_E_CLASSNOTAVAILABLE;
    return hr;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return GetClassObject(serverModule, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

// Three layers in order: the APO registration record, the COM class entries from the two
// registry scripts, the type library. A failure in any of them removes the APO record only; what
// a completed script or the type library registration wrote stays.
STDAPI DllRegisterServer() {
    HRESULT hr = RegisterApo(&LfxApoRegistration);
    if (SUCCEEDED(hr)) hr = RegisterComLayers();
    if (FAILED(hr)) UnregisterApo(LfxApoRegistration.clsid);
    return hr;
}

// The class entries' scripts, the type library, then the APO record; the first failure ends it,
// so that what lies behind it stays registered. What is already gone counts as removed, as the
// scripts' missing keys do, so unregistering twice succeeds.
STDAPI DllUnregisterServer() {
    for (ClassEntry& entry : serverModule.classTable) {
        const HRESULT hr = entry.registryHook(false);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = UnregisterModuleTypeLibrary();
    if (FAILED(hr)) return hr;
    hr = UnregisterApo(LfxApoRegistration.clsid);
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}
