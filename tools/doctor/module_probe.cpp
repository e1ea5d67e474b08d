/*
 * Tries out a module file in this process and records how far it got. ProbeModule loads the file,
 * looks for its class object export and creates the object; the first step that fails leaves its
 * text in `loadAnswer` and returns before `loaded` is set. HasManifest is independent of that and
 * maps the file just for its resources.
 */
#ifdef _WIN32

#include "tools/doctor/module_probe.h"

#include "tools/host/apo_driver.h"
#include "tools/host/module_loader.h"
#include "tools/hresult_text.h"

namespace lfxhost::doctor {
namespace {

const char* StepName(ApoDriver::Step step) {
    switch (step) {
        case ApoDriver::Step::kClassObject: return "DllGetClassObject";
        case ApoDriver::Step::kCreateInstance: return "IClassFactory::CreateInstance";
        case ApoDriver::Step::kRealTimeInterface: return "QueryInterface(IAudioProcessingObjectRT)";
        case ApoDriver::Step::kConfigurationInterface: return "QueryInterface(IAudioProcessingObjectConfiguration)";
    }
    // Reached just for a value outside the enumeration.
    return "?";
}

BOOL CALLBACK FoundResource(HMODULE, LPCWSTR, LPWSTR, LONG_PTR found) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;  // the first one is enough
}

}  // namespace

std::optional<bool> HasManifest(const std::filesystem::path& file) {
    const HMODULE image =
        LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) return std::nullopt;
    bool found = false;
    // The return value is not used, since the enumeration also reports failure when the callback
    // stops it. Without a manifest `found` stays false.
    EnumResourceNamesW(image, MAKEINTRESOURCEW(24), &FoundResource, reinterpret_cast<LONG_PTR>(&found));  // RT_MANIFEST
    FreeLibrary(image);
    return found;
}

void ProbeModule(const std::filesystem::path& file, REFCLSID clsid, ModuleFacts* facts) {
    // Set first, so that a failed load differs from one that was not tried.
    facts->loadRan = true;
    ModuleLoader loader;
    const HRESULT hr = loader.LoadFile(file);
    if (FAILED(hr)) {
        facts->loadAnswer = "LoadLibrary: " + HresultText(hr);
        return;
    }
    if (loader.getClassObject() == nullptr) {
        facts->loadAnswer = "the module exports no DllGetClassObject";
        return;
    }
    {
        // The inner block destroys the driver before `loaded` is set and while the loader,
        // declared outside it, still exists.
        ApoDriver driver;
        ApoDriver::CreateFailure failure;
        if (!driver.Create(loader.getClassObject(), clsid, &failure)) {
            facts->loadAnswer = std::string(StepName(failure.step)) + ": " + HresultText(failure.answer);
            return;
        }
    }
    facts->loaded = true;
}

}  // namespace lfxhost::doctor

#endif
