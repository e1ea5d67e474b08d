// The real ZAVOLFXAPO.dll as a client sees it: loaded by path, its four exports found by name,
// and the registry entries it writes cleaned up around every test.
#pragma once

#include <string>

#include "platform/platform.h"

namespace module_test {

// Identifiers of the module, given here rather than taken from the module's code, which this
// program does not link.
extern const CLSID kClassId;     // ZAVOLFX
extern const IID kInterfaceId;   // IZAVOLFX
extern const GUID kLibraryId;    // ZAVOLFXAPOLib
extern const WCHAR kClassKey[];  // CLSID\{class id}
extern const WCHAR kProgId[];
extern const WCHAR kIndependentProgId[];
extern const WCHAR kApoKey[];      // AudioEngine\AudioProcessingObjects\{class id}
extern const WCHAR kTypeLibKey[];  // TypeLib\{library id}
extern const WCHAR kInterfaceKey[];

// The folder of this test program, which the build copies the DLL into.
std::wstring ProgramFolder();
std::wstring DllPath();

class LoadedModule {
public:
    explicit LoadedModule(const std::wstring& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // True when the DLL loaded and exports all four entry points.
    bool Loaded() const {
        return getClassObject != nullptr && canUnloadNow != nullptr && registerServer != nullptr &&
               unregisterServer != nullptr;
    }

    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;

private:
    HMODULE module_ = nullptr;
};

// Runs regsvr32 with the given arguments and returns its exit code, or -1 when it cannot start.
int RunRegsvr32(const std::wstring& arguments);

// Runs lfxhost.exe from this program's folder with `arguments` (a command line, quoted as it
// needs), its standard output written to the file `outputPath` and its standard error there too
// or, with `discardErrors`, to NUL. Returns its exit code, or -1 when it cannot start.
int RunLfxhost(const std::wstring& arguments, const std::wstring& outputPath, bool discardErrors = false);

// Removes everything a registration of the module can leave in the registry.
void RemoveRegistration();

}  // namespace module_test
