// Entry points of ZAVOFXCOMPONENTS.dll, the module that serves the six reference components
// under their class ids. Windows build only; the portable library holds everything else.
#include <memory>
#include <new>

#include "components/class_factory.h"
#include "components/class_registration.h"
#include "components/module_lock.h"
#include "platform/platform.h"

namespace {

HMODULE moduleHandle = nullptr;

// Long paths can exceed MAX_PATH; this is the longest path the file system accepts.
constexpr DWORD kMaxModulePath = 32768;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        moduleHandle = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    refcomp::ComponentClassFactory* factory = refcomp::ClassFactoryFor(clsid);
    if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return refcomp::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    std::unique_ptr<WCHAR[]> path(new (std::nothrow) WCHAR[kMaxModulePath]);
    if (!path) return E_OUTOFMEMORY;
    const DWORD length = GetModuleFileNameW(moduleHandle, path.get(), kMaxModulePath);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    // A full buffer means the path was cut short; registering it would point at another file.
    if (length >= kMaxModulePath) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return refcomp::RegisterComponentClasses(path.get());
}

STDAPI DllUnregisterServer() { return refcomp::UnregisterComponentClasses(); }
