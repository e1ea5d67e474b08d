#include "tools/apo_module.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/hresult_text.h"
#include "wave/file_io.h"

#ifndef _WIN32
// The module linked into the native program.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
#endif

namespace lfxhost {

#ifdef _WIN32
namespace {

constexpr const wchar_t kDefaultModuleName[] = L"ZAVOLFXAPO.dll";

using CanUnloadFunction = HRESULT (*)();

// The folder of the running program, where the default module lives.
bool ProgramFolder(std::filesystem::path* folder) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return false;
        if (length < name.size()) {
            *folder = std::filesystem::path(std::wstring(name.data(), length)).parent_path();
            return true;
        }
        name.resize(name.size() * 2);
    }
}

// Exported functions come back as FARPROC; the detour through void (*)() is the cast that tells
// the compiler the real type is known.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    const FARPROC address = GetProcAddress(module, name);
    return address == nullptr ? nullptr : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

ApoModule::~ApoModule() {
    if (module_ == nullptr) return;
    const auto canUnload = Export<CanUnloadFunction>(module_, "DllCanUnloadNow");
    if (canUnload == nullptr || canUnload() == S_OK) FreeLibrary(module_);
}

bool ApoModule::Load(const std::string& path, std::string* error) {
    std::filesystem::path file;
    const std::string shown = path.empty() ? "ZAVOLFXAPO.dll beside lfxhost.exe" : path;
    if (path.empty()) {
        if (!ProgramFolder(&file)) {
            *error = "cannot find the folder of lfxhost.exe";
            return false;
        }
        file /= kDefaultModuleName;
    } else if (!wave::ToFilePath(path, &file)) {
        *error = "--apo: cannot use the path " + path;
        return false;
    }
    // A full path loads exactly that file; a bare name would be looked up along the search path.
    std::error_code code;
    file = std::filesystem::absolute(file, code);
    module_ = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module_ == nullptr) {
        *error = "cannot load the APO module " + shown + ": " + HresultText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    getClassObject_ = Export<GetClassObjectFunction>(module_, "DllGetClassObject");
    if (getClassObject_ == nullptr) {
        *error = "the APO module " + shown + " does not export DllGetClassObject";
        return false;
    }
    return true;
}

#else

ApoModule::~ApoModule() = default;

bool ApoModule::Load(const std::string& path, std::string* error) {
    if (!path.empty()) {
        *error = "--apo: this build hosts the module linked into it";
        return false;
    }
    getClassObject_ = &DllGetClassObject;
    return true;
}

#endif

}  // namespace lfxhost
