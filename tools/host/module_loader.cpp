#include "tools/host/module_loader.h"

#include <system_error>
#include <vector>

#include "tools/host/program_path.h"
#include "tools/hresult_text.h"
#include "wave/file_io.h"

#ifndef _WIN32
// The module linked into the native program.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT DllCanUnloadNow();
#endif

namespace lfxhost {

#ifdef _WIN32
namespace {

constexpr const wchar_t kDefaultModuleName[] = L"ZAVOLFXAPO.dll";

// The folder of the running program, where the default module lives.
bool ProgramFolder(std::filesystem::path* folder) {
    const std::filesystem::path program = ProgramPath();
    if (program.empty()) return false;
    *folder = program.parent_path();
    return true;
}

// Exported functions come back as FARPROC; the detour through void (*)() is the cast that tells
// the compiler the real type is known.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    const FARPROC address = GetProcAddress(module, name);
    return address == nullptr ? nullptr : reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

std::string ModuleName(const std::string& given) {
    return given.empty() ? "ZAVOLFXAPO.dll beside lfxhost.exe" : given;
}

bool ModuleFile(const std::string& given, std::filesystem::path* file, std::string* error) {
    if (given.empty()) {
        if (!ProgramFolder(file)) {
            *error = "cannot find the folder of lfxhost.exe";
            return false;
        }
        *file /= kDefaultModuleName;
    } else if (!wave::ToFilePath(given, file)) {
        *error = "--apo: cannot use the path " + given;
        return false;
    }
    // A full path loads exactly that file; a bare name would be looked up along the search path.
    std::error_code code;
    *file = std::filesystem::absolute(*file, code);
    return true;
}

ModuleLoader::~ModuleLoader() { Unload(); }

HRESULT ModuleLoader::LoadFile(const std::filesystem::path& file) {
    module_ = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module_ == nullptr) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        return FAILED(hr) ? hr : E_FAIL;
    }
    getClassObject_ = Export<GetClassObjectFunction>(module_, "DllGetClassObject");
    canUnloadNow_ = Export<CanUnloadNowFunction>(module_, "DllCanUnloadNow");
    return S_OK;
}

bool ModuleLoader::Load(const std::string& given, std::string* error) {
    std::filesystem::path file;
    if (!ModuleFile(given, &file, error)) return false;
    const HRESULT hr = LoadFile(file);
    if (FAILED(hr)) {
        *error = "cannot load the APO module " + ModuleName(given) + ": " + HresultText(hr);
        return false;
    }
    if (getClassObject_ == nullptr) {
        *error = "the APO module " + ModuleName(given) + " does not export DllGetClassObject";
        return false;
    }
    return true;
}

void ModuleLoader::Unload() {
    if (module_ == nullptr) return;
    if (canUnloadNow_ == nullptr || canUnloadNow_() == S_OK) UnloadRegardless();
}

void ModuleLoader::UnloadRegardless() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    getClassObject_ = nullptr;
    canUnloadNow_ = nullptr;
}

void* ModuleLoader::handle() const { return module_; }

#else

ModuleLoader::~ModuleLoader() = default;

bool ModuleLoader::Load(const std::string& given, std::string* error) {
    if (!given.empty()) {
        *error = "--apo: this build hosts the module linked into it";
        return false;
    }
    getClassObject_ = &DllGetClassObject;
    canUnloadNow_ = &DllCanUnloadNow;
    return true;
}

// The linked module stays for the program's life.
void ModuleLoader::Unload() {}
void ModuleLoader::UnloadRegardless() {}

void* ModuleLoader::handle() const { return nullptr; }

#endif

}  // namespace lfxhost
