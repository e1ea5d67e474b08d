// The one way the tool loads an APO module. In the Windows build the module is a DLL, loaded by
// path like the audio engine loads it (by default ZAVOLFXAPO.dll beside the program), and reached
// through its exported DllGetClassObject and DllCanUnloadNow; natively the module is linked into
// the program and the same exports are called directly. Like COM with an in-process server, the
// loader frees a DLL only when the module says it can be unloaded.
#pragma once

#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

#include "platform/platform.h"

namespace lfxhost {

// A module's DllGetClassObject and DllCanUnloadNow.
using GetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** ppv);
using CanUnloadNowFunction = HRESULT (*)();

class ModuleLoader {
public:
    ModuleLoader() = default;
    // Unloads the DLL when the module says it can be unloaded.
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The module --apo names; `given` empty: the default module (natively the linked one, the only
    // one that build hosts). On failure returns false with the reason in `error`.
    bool Load(const std::string& given, std::string* error);

#ifdef _WIN32
    // Loads the DLL at `file` into a loader that holds none and takes its two exports. Returns
    // the loader's answer; a DLL without DllGetClassObject loads, and getClassObject() is null.
    HRESULT LoadFile(const std::filesystem::path& file);
#endif

    // Frees the DLL when DllCanUnloadNow answers S_OK, or when the module does not export it.
    void Unload();
    // Frees the DLL whatever DllCanUnloadNow would answer: for the module check, whose load/free
    // cycles judge that answer themselves and must leave the process as they found it.
    void UnloadRegardless();

    GetClassObjectFunction getClassObject() const { return getClassObject_; }
    // Null when the module does not export DllCanUnloadNow.
    CanUnloadNowFunction canUnloadNow() const { return canUnloadNow_; }
    // The loaded DLL (an HMODULE); null natively and when nothing is loaded.
    void* handle() const;

private:
#ifdef _WIN32
    HMODULE module_ = nullptr;
#endif
    GetClassObjectFunction getClassObject_ = nullptr;
    CanUnloadNowFunction canUnloadNow_ = nullptr;
};

#ifdef _WIN32
// The full path of the module --apo names, or of ZAVOLFXAPO.dll beside the program when `given`
// is empty. False with the reason in `error` when there is no such path.
bool ModuleFile(const std::string& given, std::filesystem::path* file, std::string* error);

// The module as messages name it: the path as given, or "ZAVOLFXAPO.dll beside lfxhost.exe".
std::string ModuleName(const std::string& given);
#endif

}  // namespace lfxhost
