#include "tools/inf/inf_verb.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "lfx/effect_component.h"
#include "platform/platform.h"
#include "tools/audio_format.h"
#include "tools/com_ptr.h"
#include "tools/exit_status.h"
#include "tools/guid_parse.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/module_loader.h"
#include "tools/host/session.h"
#include "tools/hresult_text.h"
#include "tools/inf/apo_hardware_id.h"
#include "tools/inf/effect_slot.h"
#include "tools/inf/inf_identifiers.h"
#include "tools/inf/inf_package.h"
#include "tools/inf/inf_strings.h"
#include "tools/inf/name_based_guid.h"
#include "tools/inf/inf_options.h"
#include "tools/settings_file.h"
#include "tools/text_output.h"
#include "wave/file_io.h"

namespace lfxhost::inf {
namespace {

constexpr const char* kWho = "lfxhost inf";
// Component numbers run from 1 to this count, both where the classes are registered and where the
// module is asked for them.
constexpr int kComponentCount = 6;

std::string FileName(const std::string& path) {
    // Accepts both separators on any platform: bin\x/My.dll gives My.dll. A path that ends in a
    // separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The record GetRegistrationProperties hands out, copied and freed.
bool ReadRecord(GetClassObjectFunction getClassObject, const CLSID& clsid, ApoRecord* record, std::string* error) {
    // The ComPtr objects release the factory and the APO on each way out.
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.ReceiveVoid());
    // A call that reports success but hands back no object counts as a failure too, shown as
    // E_POINTER because hr itself holds no error. The two checks below work the same way.
    if (FAILED(hr) || !factory) {
        *error = ClassObjectFailure(clsid, FAILED(hr) ? hr : E_POINTER);
        return false;
    }
    ComPtr<IAudioProcessingObject> apo;
    hr = factory->CreateInstance(nullptr, IID_IAudioProcessingObject, apo.ReceiveVoid());
    if (FAILED(hr) || !apo) {
        *error = "creating the APO " + GuidText(clsid) + ": " + HresultText(FAILED(hr) ? hr : E_POINTER);
        return false;
    }
    APO_REG_PROPERTIES* properties = nullptr;
    hr = apo->GetRegistrationProperties(&properties);
    if (FAILED(hr) || properties == nullptr) {
        *error = "GetRegistrationProperties: " + HresultText(FAILED(hr) ? hr : E_POINTER);
        return false;
    }
    // The class id the package registers is the one the record states, not the one asked for.
    record->clsid = properties->clsid;
    const auto text = [](const WCHAR* field) {
        // The field may fill its 256 characters without a terminator, so the count stops there.
        std::size_t length = 0;
        while (length < 256 && field[length] != 0) ++length;
        return WideString(field, length);
    };
    record->friendlyName = text(properties->szFriendlyName);
    record->copyright = text(properties->szCopyrightInfo);
    record->flags = static_cast<UINT32>(properties->Flags);
    record->majorVersion = properties->u32MajorVersion;
    record->minorVersion = properties->u32MinorVersion;
    record->minInputConnections = properties->u32MinInputConnections;
    record->maxInputConnections = properties->u32MaxInputConnections;
    record->minOutputConnections = properties->u32MinOutputConnections;
    record->maxOutputConnections = properties->u32MaxOutputConnections;
    record->maxInstances = properties->u32MaxInstances;
    // The list runs on past the declared one element, in the same allocation.
    const IID* interfaces = properties->iidAPOInterfaceList;
    // Copies u32NumAPOInterfaces ids, and has to do so before the block is freed.
    record->interfaces.assign(interfaces, interfaces + properties->u32NumAPOInterfaces);
    // The block was allocated by the module for its caller, who frees it with the COM allocator.
    // Nothing in record points into it by now.
    CoTaskMemFree(properties);
    return true;
}

// The namespace of the ExtensionIds this tool derives.
constexpr GUID kExtensionIdSpace = {0xFB274D59, 0xB520, 0x4170, {0x98, 0x76, 0x51, 0x55, 0x4C, 0x39, 0x35, 0x68}};

// The ExtensionId when --extension-id gives none: derived from what makes the extension what it
// is, the APO's class, its software component and the device it extends (ids compared without
// case, as setup compares them). Every build of the package is then the same extension, and its
// newest DriverVer replaces the one installed instead of being added beside it.
GUID ExtensionIdOf(const PackageRequest& request) {
    // The line breaks keep the parts apart: "AB" with "C" and "A" with "BC" give different names.
    // The ids cannot hold a line break themselves, since IsPlainId refuses control characters. The
    // class id comes from the module, so ReadRecord has to run first.
    std::string name = GuidText(request.apo.clsid) + "\nSWC\\" + request.hardwareId + "\n" + request.audioDeviceId;
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 0x7F can have.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return NameBasedGuid(kExtensionIdSpace, name);
}

// The file a module is installed as: the path's last element, with ".dll" added when it has no
// extension, as LoadLibrary adds it.
std::string ModuleFileName(const std::string& path) {
    std::string name = FileName(path);
    // Any dot counts as an extension: bin\MyApo becomes MyApo.dll, while MyApo.v2 stays as it is.
    if (name.find('.') == std::string::npos) name += ".dll";
    return name;
}

// The date is in UTC, so it does not depend on the time zone of the machine.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite order.
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900, so 11 and 130 print as 12 and 2030.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900);
    return text;
}

// Writes through the tool's one output path, so a failed write leaves what was there and nothing
// planted beside the target is written through.
bool WriteFile(const std::string& folder, const InfFile& file, std::string* error) {
    const char last = folder.empty() ? '/' : folder.back();
    const std::string path = folder + (last == '/' || last == '\\' ? "" : "/") + file.name;
    std::string leftovers;
    const bool written = WriteTextOutput(path, InfFileBytes(file.text), &leftovers, error);
    if (!leftovers.empty()) std::fprintf(stderr, "%s: warning: %s\n", kWho, leftovers.c_str());
    return written;
}

// The modules' file names as the package installs them, and the software component's id, which
// defaults to the APO module's base name; two modules in one package need two file names. What
// the names may hold is checked with the other values (inf_strings.h).
bool NameModules(const InfOptions& options, PackageRequest* request, std::string* error) {
    request->apoFile = ModuleFileName(options.apoPath);
    request->hardwareId = options.hardwareId;
    if (!options.releaseHardwareId.empty()) {
        std::string ignored;
        ParseReleaseHardwareId(options.releaseHardwareId, &request->hardwareId, &ignored);
    }
    if (request->hardwareId.empty()) request->hardwareId = request->apoFile.substr(0, request->apoFile.rfind('.'));
    if (options.componentsPath.empty()) return true;
    request->componentsFile = ModuleFileName(options.componentsPath);
    std::string apo = request->apoFile, components = request->componentsFile;
    for (std::string* name : {&apo, &components})
        for (char& c : *name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (apo != components) return true;
    *error = "--components: the effect components' module must be another file than the APO's";
    return false;
}

// Where the software component's id came from, for messages about it.
std::string HardwareIdSource(const InfOptions& options) {
    if (!options.hardwareId.empty()) return "--hwid";
    if (!options.releaseHardwareId.empty()) return "--release-hwid";
    return "--apo (the software component's id is the file's base name; --hwid gives another)";
}

// Whether the components module serves every component class the package registers for it. The
// native program hosts no DLL, so only the Windows program can ask.
bool ServesComponents(const std::string& path, std::string* error) {
#ifdef _WIN32
    ModuleLoader module;
    if (!module.Load(path, error)) {
        *error = "--components: " + *error;
        return false;
    }
    for (int n = 1; n <= kComponentCount; ++n) {
        ComPtr<IClassFactory> factory;
        const HRESULT hr = module.getClassObject()(ComponentClassId(n), IID_IClassFactory, factory.ReceiveVoid());
        if (FAILED(hr) || !factory) {
            *error = "--components: " + path + " does not serve effect component " + std::to_string(n) + " " +
                     GuidText(ComponentClassId(n)) + ": " + HresultText(FAILED(hr) ? hr : E_POINTER);
            return false;
        }
    }
#else
    (void)path;
    (void)error;
#endif
    return true;
}

}  // namespace

int RunInfVerb(int argc, const char* const* argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InfOptions options;
    std::string error;
    if (!ParseInfOptions(arguments, &options, &error)) return ReportError(kWho, error, kUsageError);
    if (options.help) {
        std::fputs(InfUsageText().c_str(), stdout);
        return kSuccess;
    }
    PackageRequest request;
    for (const std::string& file : options.settingsFiles) {
        if (!ReadSettingsFile(file, &request.settings, &error)) return ReportError(kWho, error, kUsageError);
    }
    if (!NameModules(options, &request, &error)) return ReportError(kWho, error, kUsageError);
    request.audioDeviceId = options.audioDeviceId;
    request.filterReference = options.filterReference;
    if (!options.slot.empty()) request.slot = FindEffectSlot(options.slot);
    if (!options.componentsPath.empty()) {
        for (int n = 1; n <= kComponentCount; ++n) request.componentClasses.push_back(ComponentClassId(n));
    }
    if (!CheckOptionValues(request, HardwareIdSource(options), &error)) return ReportError(kWho, error, kUsageError);
    request.driverDate = Today();

    // Natively the module is the linked one, and DLL names only the file in the package.
    SessionOptions parts{.apartment = true, .module = true};
#ifdef _WIN32
    parts.apoPath = options.apoPath;
#endif
    Session session;
    if (!session.Open(parts, &error)) return ReportError(kWho, error, kRunFailed);
    if (!ReadRecord(session.module().getClassObject(), options.clsid, &request.apo, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    if (!CheckRecordValues(request.apo, &error)) return ReportError(kWho, error, kRunFailed);
    error = DriverVersionError(request.apo);
    if (!error.empty()) return ReportError(kWho, error, kRunFailed);
    if (!options.componentsPath.empty() && !ServesComponents(options.componentsPath, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    request.extensionId = options.extensionId ? *options.extensionId : ExtensionIdOf(request);

    std::filesystem::path folder;
    if (!wave::ToFilePath(options.outDir, &folder)) {
        return ReportError(kWho, "--out: cannot use the path " + options.outDir, kUsageError);
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return ReportError(kWho, "cannot create the folder " + options.outDir, kRunFailed);
    for (const InfFile& file : BuildPackage(request)) {
        if (!WriteFile(options.outDir, file, &error)) return ReportError(kWho, error, kRunFailed);
    }
    return kSuccess;
}

}  // namespace lfxhost::inf
