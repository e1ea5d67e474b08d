/*
 * Locates the module's file and copies resources out of it as raw bytes. GetModulePath supplies
 * the path that ReadModuleResource opens on Windows; the other build ignores the path and asks
 * portable::LoadModuleResource instead. Both clear their output first and turn std::bad_alloc into
 * E_OUTOFMEMORY. LastErrorResult has to follow the failing call directly, before another call
 * replaces the thread's last error.
 */
#include "server/module_file.h"

#include <new>

namespace {

#ifdef _WIN32
// Any object of this module serves to find the module that holds it.
const int moduleAnchor = 0;

HMODULE ThisModule() {
    HMODULE module = nullptr;
    // The first flag makes the name argument an address inside the module; the second takes no
    // reference, so the handle must not be freed.
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&moduleAnchor), &module))
        return nullptr;
    return module;
}
#endif

}  // namespace

HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT GetModulePath(WString* path) {
    path->clear();
    HMODULE module = nullptr;
#ifdef _WIN32
    module = ThisModule();
    if (module == nullptr) return LastErrorResult();
#endif
    WCHAR buffer[MAX_PATH];
    // The length excludes the terminator, so 259 characters is the longest path accepted.
    const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    if (length == 0) return LastErrorResult();
    // A path that fills the whole buffer was cut short; it is refused rather than used cut.
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    try {
        path->assign(buffer, length);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

#ifdef _WIN32
HRESULT ReadModuleResource(const WString& modulePath, LPCWSTR type, WORD id, std::string* bytes) {
    bytes->clear();
    // Mapped as data, the file's DllMain does not run.
    HMODULE file = LoadLibraryExW(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (file == nullptr) return LastErrorResult();
    HRESULT hr = S_OK;
    HRSRC info = FindResourceW(file, MAKEINTRESOURCEW(id), type);
    HGLOBAL handle = info != nullptr ? LoadResource(file, info) : nullptr;
    const void* data = handle != nullptr ? LockResource(handle) : nullptr;
    if (data == nullptr) {
        hr = LastErrorResult();
    } else {
        try {
            // The bytes belong to the mapped file, so they are copied before FreeLibrary unmaps
            // it.
            bytes->assign(static_cast<const char*>(data), SizeofResource(file, info));
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
    }
    FreeLibrary(file);
    return hr;
}
#else
HRESULT ReadModuleResource(const WString&, LPCWSTR type, WORD id, std::string* bytes) {
    bytes->clear();
    try {
        if (!portable::LoadModuleResource(type, id, bytes)) return LastErrorResult();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
#endif
