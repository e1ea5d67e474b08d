/*
 * Loads the module's type library and registers or unregisters it with the system. Both operations
 * load it through LoadModuleTypeLibrary, own the returned reference and release it before
 * returning the registration result.
 */
#include "server/type_library.h"

#include <new>
#include <utility>

#include "server/module_file.h"

WString TypeLibraryFallbackPath(const WString& modulePath) {
    const std::size_t slash = modulePath.rfind(WIDE('\\'));
    const std::size_t dot = modulePath.rfind(WIDE('.'));
    // A dot before the last backslash belongs to a folder name: C:\v1.2\apo becomes
    // C:\v1.2\apo.tlb, not C:\v1.tlb.
    const bool hasExtension = dot != WString::npos && (slash == WString::npos || dot > slash);
    return (hasExtension ? modulePath.substr(0, dot) : modulePath) + WIDE(".tlb");
}

HRESULT LoadModuleTypeLibrary(ITypeLib** library, WString* loadedPath) {
    *library = nullptr;
    loadedPath->clear();
    // Building the paths can throw; the handler turns that into E_OUTOFMEMORY with a null library,
    // so callers need only test the HRESULT.
    try {
        WString path;
        HRESULT hr = GetModulePath(&path);
        if (FAILED(hr)) return hr;
        hr = LoadTypeLib(path.c_str(), library);
        if (FAILED(hr)) {
            path = TypeLibraryFallbackPath(path);
            hr = LoadTypeLib(path.c_str(), library);
        }
        if (SUCCEEDED(hr)) *loadedPath = std::move(path);
        return hr;
    } catch (const std::bad_alloc&) {
        if (*library != nullptr) (*library)->Release();
        *library = nullptr;
        return E_OUTOFMEMORY;
    }
}

HRESULT RegisterModuleTypeLibrary() {
    ITypeLib* library = nullptr;
    WString path;
    HRESULT hr = LoadModuleTypeLibrary(&library, &path);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(library, path.data(), nullptr);
    library->Release();
    return hr;
}

HRESULT UnregisterModuleTypeLibrary() {
    ITypeLib* library = nullptr;
    WString path;
    HRESULT hr = LoadModuleTypeLibrary(&library, &path);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                               attributes->lcid, attributes->syskind);
        // The attributes were allocated by the library, so they go back through it while the
        // reference is still held.
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return hr;
}
