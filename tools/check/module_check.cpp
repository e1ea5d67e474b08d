// Check 1, module: the four exports, a 64-bit image, imports from system DLLs only (WARN, naming
// the others: they are missing on the user's machine), no embedded manifest (WARN: the loader
// then resolves side-by-side assemblies and such a module fails to load into the audio engine
// once test signing is off), and 100 load/free cycles in which DllCanUnloadNow answers S_OK
// once every object is released. A module linked into the program has no file to look at; its
// line says so and only the unload answer is checked.
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/image_headers.h"
#include "tools/host/module_call.h"
#include "tools/host/module_loader.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// Judges the module in one of two ways, depending on whether the target has a file path. With a
// path on Windows, InspectImage reads the file's headers, loads it once and collects facts, then
// LoadFreeCycles loads and frees it afresh in each cycle. Otherwise the class object functions
// already in the target are called, with no loading. Both ways share CreateAndRelease, which makes
// one object and then asks whether the module can be unloaded. Failures end the check at once,
// while warnings are gathered and reported together.
constexpr int kCycles = 100;

// One object created and released through the class object; then the module must be unloadable.
std::string CreateAndRelease(GetClassObjectFunction getClassObject, CanUnloadNowFunction canUnloadNow, REFCLSID clsid,
                             int cycle) {
    {
        // The inner block matters: factory and object release their references at its end, before
        // DllCanUnloadNow is asked. Without it they would still be alive and a correct module
        // would answer S_FALSE.
        ComPtr<IClassFactory> factory;
        HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.ReceiveVoid());
        // A success code with a null pointer counts as a failure too and is reported as E_POINTER.
        if (FAILED(hr) || !factory) return "in cycle " + std::to_string(cycle) + ": " + ClassObjectFailure(clsid, FAILED(hr) ? hr : E_POINTER);
        ComPtr<IUnknown> object;
        hr = factory->CreateInstance(nullptr, IID_IUnknown, object.ReceiveVoid());
        if (FAILED(hr) || !object) return "CreateInstance failed in cycle " + std::to_string(cycle) + ": " + HresultText(hr);
    }
    // Without the function there is no answer to judge, so creating and releasing the object is
    // enough to pass.
    if (canUnloadNow == nullptr) return {};
    const HRESULT hr = canUnloadNow();
    // Compared with S_OK and not tested with SUCCEEDED, because S_FALSE, the answer for "still in
    // use", is a success code as well.
    if (hr != S_OK) {
        return "DllCanUnloadNow answers " + HresultText(hr) + " in cycle " + std::to_string(cycle) +
               " although every object and the class object are released";
    }
    return {};
}

#ifdef _WIN32

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Import names come in any letter case, so the prefixes are compared in lower case. API set names
// such as api-ms-win-core-file-l1-1-0.dll are resolved by the loader and need no file in the
// system folder, so the prefix decides before the folder is searched.
bool IsSystemDll(const std::string& name) {
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("api-ms-", 0) == 0 || lower.rfind("ext-ms-", 0) == 0) return true;
    WCHAR folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // The function returns 0 on failure and the needed size when the buffer is too small. In both
    // cases the folder is unusable and the name counts as foreign.
    if (length == 0 || length >= MAX_PATH) return false;
    std::error_code code;
    return std::filesystem::exists(std::filesystem::path(folder) / std::filesystem::path(name), code);
}

// Walks the import table of a loaded module. The offsets in it are relative to the load address,
// so this works on the mapped image and not on the raw bytes of a file. The 64-bit header layout
// is assumed, which InspectImage has checked before. An entry with a Name of 0 ends the table.
std::vector<std::string> ImportedDlls(HMODULE module) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return names;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); entry->Name != 0;
         ++entry) {
        // Copies the name, so the list stays valid after the module is unloaded.
        names.emplace_back(reinterpret_cast<const char*>(base + entry->Name));
    }
    return names;
}

BOOL CALLBACK FoundManifest(HMODULE, LPCWSTR, LPWSTR, LONG_PTR found) {
    *reinterpret_cast<bool*>(found) = true;
    // One resource is enough to know, so the enumeration stops at the first.
    return FALSE;
}

bool HasManifest(HMODULE module) {
    bool found = false;
    // The answer is taken from the flag and not from the return value, which is also FALSE when
    // the callback stops the enumeration. With no such resource the callback never runs and the
    // flag stays false.
    EnumResourceNamesW(module, MAKEINTRESOURCEW(24), &FoundManifest, reinterpret_cast<LONG_PTR>(&found));
    return found;
}

// A failure that is not empty makes the other fields irrelevant: they may be unfilled, and
// ModuleCheck looks at the failure first.
struct ImageFacts {
    std::string failure;
    std::vector<std::string> foreignImports;
    bool manifest = false;
};

ImageFacts InspectImage(const std::wstring& path) {
    ImageFacts facts;
    // The headers are read from the file before any loading, so an image for another processor is
    // reported with its machine number, 0x014C for a 32-bit x86 one, and not as a plain
    // LoadLibrary error.
    const std::optional<IMAGE_NT_HEADERS64> headers = ReadImageHeaders(path);
    if (!headers) {
        facts.failure = "the module file is not a Windows image";
        return facts;
    }
    const WORD machine = headers->FileHeader.Machine;
    if (machine != IMAGE_FILE_MACHINE_AMD64 || headers->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        char text[96];
        std::snprintf(text, sizeof text, "the module is not a 64-bit x64 image (machine 0x%04X)", machine);
        facts.failure = text;
        return facts;
    }
    ModuleLoader loader;
    const HRESULT loaded = loader.LoadFile(path);
    if (FAILED(loaded)) {
        facts.failure = "LoadLibrary failed: " + HresultText(loaded);
        return facts;
    }
    const auto module = static_cast<HMODULE>(loader.handle());
    for (const char* name : {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
        // Only the first missing export, in the order of the list, is named.
        if (GetProcAddress(module, name) == nullptr && facts.failure.empty()) {
            facts.failure = std::string("the module does not export ") + name;
        }
    }
    for (const std::string& name : ImportedDlls(module)) {
        if (!IsSystemDll(name)) facts.foreignImports.push_back(name);
    }
    facts.manifest = HasManifest(module);
    // Must stay after the export, import and manifest lookups, which all read the mapped image.
    loader.UnloadRegardless();
    return facts;
}

// Sets stillLoaded only when every cycle passed; after a problem it keeps the caller's value.
std::string LoadFreeCycles(const Target& target, bool* stillLoaded) {
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        ModuleLoader module;
        const HRESULT loaded = module.LoadFile(target.modulePath);
        if (FAILED(loaded)) return "LoadLibrary failed in cycle " + std::to_string(cycle) + ": " + HresultText(loaded);
        const std::string problem = CreateAndRelease(module.getClassObject(), module.canUnloadNow(), target.clsid, cycle);
        // The problem is kept as text so that the module is freed before returning, on failure
        // too. The two function pointers taken from the module are of no use after this.
        module.UnloadRegardless();
        if (!problem.empty()) return problem;
    }
    // Asks by path whether the module is still mapped after the last cycle. With flags of 0 a
    // successful lookup adds a reference, which the FreeLibrary below gives back.
    HMODULE left = nullptr;
    *stillLoaded = GetModuleHandleExW(0, target.modulePath.c_str(), &left) != 0;
    if (left != nullptr) FreeLibrary(left);
    return {};
}

#endif  // _WIN32

}  // namespace

Result ModuleCheck(const Target& target) {
    const ModuleCall call("loading, creating with and freeing the module (LoadLibrary, DllGetClassObject, DllCanUnloadNow, FreeLibrary)");
#ifdef _WIN32
    if (!target.modulePath.empty()) {
        const ImageFacts facts = InspectImage(target.modulePath);
        if (!facts.failure.empty()) return Fail(facts.failure);
        bool stillLoaded = false;
        const std::string cycles = LoadFreeCycles(target, &stillLoaded);
        if (!cycles.empty()) return Fail(cycles);
        // Each warning is a phrase that follows "the module", so that several join into one
        // sentence with commas.
        std::vector<std::string> warnings;
        if (!facts.foreignImports.empty()) warnings.push_back("imports DLLs that are not system DLLs: " + Join(facts.foreignImports));
        if (facts.manifest) {
            warnings.push_back("embeds a manifest, and such a module fails to load into the audio engine once test "
                               "signing is off");
        }
        if (stillLoaded) warnings.push_back("stays loaded after its last FreeLibrary");
        if (!warnings.empty()) return Warn("the module " + Join(warnings));
        return Pass("four exports, 64-bit image, system imports only, no manifest, " + std::to_string(kCycles) +
                    " load/free cycles with DllCanUnloadNow S_OK");
    }
#endif
    // Reached when the target has no module path, and in builds for other platforms, where the
    // block above is left out.
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        const std::string problem = CreateAndRelease(target.getClassObject, target.canUnloadNow, target.clsid, cycle);
        if (!problem.empty()) return Fail(problem);
    }
    return Pass(std::to_string(kCycles) + " create/release cycles with DllCanUnloadNow S_OK; exports, image, imports "
                "and manifest not checked: the module is linked into the program, not a DLL file");
}

}  // namespace lfxhost::check
