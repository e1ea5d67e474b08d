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

namespace {

void AppendHex(WString* text, unsigned value) {
    const char digits[] = "0123456789abcdef";
    WString hex;
    do {
        hex.insert(hex.begin(), static_cast<WCHAR>(digits[value % 16]));
        value /= 16;
    } while (value != 0);
    *text += hex;
}

// "TypeLib\{LIBID}\1.0": the key RegisterTypeLib creates for the library's version, with the
// version in hexadecimal as the platform writes it.
WString VersionKeyPath(const TLIBATTR& attributes) {
    WCHAR id[39] = {};
    StringFromGUID2(attributes.guid, id, 39);
    WString path = WIDE("TypeLib\\");
    path += id;
    path += WIDE('\\');
    AppendHex(&path, attributes.wMajorVerNum);
    path += WIDE('.');
    AppendHex(&path, attributes.wMinorVerNum);
    return path;
}

// Only a version key that is certainly absent counts as not registered: any other answer leaves
// the decision to UnRegisterTypeLib, whose error for a missing library cannot be told from a
// real failure.
bool IsCertainlyUnregistered(const TLIBATTR& attributes) {
    try {
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, VersionKeyPath(attributes).c_str(), 0, KEY_READ, &key);
        if (status == ERROR_SUCCESS) RegCloseKey(key);
        return status == ERROR_FILE_NOT_FOUND;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// A library that is not registered has nothing to remove, so unregistering twice succeeds.
HRESULT UnregisterModuleTypeLibrary() {
    ITypeLib* library = nullptr;
    WString path;
    HRESULT hr = LoadModuleTypeLibrary(&library, &path);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (SUCCEEDED(hr)) {
        if (!IsCertainlyUnregistered(*attributes))
            hr = UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum,
                                   attributes->lcid, attributes->syskind);
        library->ReleaseTLibAttr(attributes);
    }
    library->Release();
    return hr;
}
