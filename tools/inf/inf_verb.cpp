#include "tools/inf/inf_verb.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "lfx/effect_component.h"
#include "platform/platform.h"
#include "tools/apo_module.h"
#include "tools/audio_format.h"
#include "tools/class_object_failure.h"
#include "tools/com_ptr.h"
#include "tools/com_session.h"
#include "tools/exit_status.h"
#include "tools/guid_parse.h"
#include "tools/hresult_text.h"
#include "tools/inf/apo_hardware_id.h"
#include "tools/inf/effect_slot.h"
#include "tools/inf/inf_identifiers.h"
#include "tools/inf/inf_package.h"
#include "tools/inf/inf_strings.h"
#include "tools/inf/name_based_guid.h"
#include "tools/options.h"
#include "tools/settings_file.h"
#include "wave/file_io.h"
#include "wave/output_file.h"

namespace lfxhost::inf {
namespace {

constexpr const char* kWho = "lfxhost inf";
constexpr int kComponentCount = 6;

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The record GetRegistrationProperties hands out, copied and freed.
bool ReadRecord(GetClassObjectFunction getClassObject, const CLSID& clsid, ApoRecord* record, std::string* error) {
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.ReceiveVoid());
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
    record->clsid = properties->clsid;
    const auto text = [](const WCHAR* field) {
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
    record->interfaces.assign(interfaces, interfaces + properties->u32NumAPOInterfaces);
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
    std::string name = GuidText(request.apo.clsid) + "\nSWC\\" + request.hardwareId + "\n" + request.audioDeviceId;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return NameBasedGuid(kExtensionIdSpace, name);
}

// The file a module is installed as: the path's last element, with ".dll" added when it has no
// extension, as LoadLibrary adds it.
std::string ModuleFileName(const std::string& path) {
    std::string name = FileName(path);
    if (name.find('.') == std::string::npos) name += ".dll";
    return name;
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900);
    return text;
}

// Writes through the tool's one output path (wave/output_file.h): an exclusively created
// temporary file under an unpredictable name, renamed over the target once complete, so a failed
// write leaves what was there and nothing planted beside the target is written through.
bool WriteFile(const std::string& folder, const InfFile& file, std::string* error) {
    const char last = folder.empty() ? '/' : folder.back();
    const std::string path = folder + (last == '/' || last == '\\' ? "" : "/") + file.name;
    const std::string bytes = InfFileBytes(file.text);
    wave::OutputFile out;
    return out.Open(path, error) &&
           out.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error) && out.Commit(error);
}

bool TakeValue(const std::vector<std::string>& arguments, std::size_t* i, const std::string& option,
               std::string* value, std::string* error) {
    const std::string& argument = arguments[*i];
    if (argument.size() > option.size() && argument.compare(0, option.size() + 1, option + "=") == 0) {
        *value = argument.substr(option.size() + 1);
    } else if (*i + 1 < arguments.size()) {
        *value = arguments[++*i];
    } else {
        *error = option + " needs a value";
        return false;
    }
    if (value->empty()) {
        *error = option + " needs a value";
        return false;
    }
    return true;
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
    ApoModule module;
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

bool IsOption(const std::string& argument, const std::string& option) {
    return argument == option || argument.compare(0, option.size() + 1, option + "=") == 0;
}

// The checks of the options' values, apart from their parsing: what each value may hold, and the
// options a package cannot do without.
bool ValidateInfOptions(const InfOptions& options, std::string* error) {
    // A package for no device, or for a filter the device lacks, would install without an error
    // and change nothing: there is no default that could be right.
    if (options.audioDeviceId.empty()) {
        *error = "--device ID is required: the hardware id of the audio device to extend (Device Manager, the "
                 "device's Properties, Details, Hardware Ids)";
        return false;
    }
    if (options.filterReference.empty()) {
        *error = "--filter REF is required: the reference string of the device's topology filter that has the "
                 "endpoint (see docs/installing.md)";
        return false;
    }
    if (!options.releaseHardwareId.empty()) {
        std::string componentId;
        if (!options.hardwareId.empty()) {
            *error = "--release-hwid and --hwid name the same id: give one of them";
            return false;
        }
        if (!ParseReleaseHardwareId(options.releaseHardwareId, &componentId, error)) {
            *error = "--release-hwid: " + *error;
            return false;
        }
    }
    if (!options.slot.empty() && FindEffectSlot(options.slot) == nullptr) {
        *error = "--slot: '" + options.slot + "' is not a slot an LFX APO works in; the slots are: " +
                 EffectSlotNames() + " (docs/installing.md, \"Which endpoint slot\")";
        return false;
    }
    return true;
}

}  // namespace

bool ParseInfOptions(const std::vector<std::string>& arguments, InfOptions* options, std::string* error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
        std::string* target = nullptr;
        if (argument == "--help" || argument == "-h") {
            options->help = true;
            return true;
        }
        if (IsOption(argument, "--apo")) target = &options->apoPath;
        if (IsOption(argument, "--clsid")) target = &options->clsid;
        if (IsOption(argument, "--hwid")) target = &options->hardwareId;
        if (IsOption(argument, "--release-hwid")) target = &options->releaseHardwareId;
        if (IsOption(argument, "--device")) target = &options->audioDeviceId;
        if (IsOption(argument, "--filter")) target = &options->filterReference;
        if (IsOption(argument, "--slot")) target = &options->slot;
        if (IsOption(argument, "--components")) target = &options->componentsPath;
        if (IsOption(argument, "--extension-id")) target = &options->extensionId;
        if (IsOption(argument, "--out")) target = &options->outDir;
        if (IsOption(argument, "--settings")) target = &value;
        if (target == nullptr) {
            *error = "unknown argument '" + argument + "' (see lfxhost inf --help)";
            return false;
        }
        const std::string option = argument.substr(0, argument.find('='));
        if (!TakeValue(arguments, &i, option, target, error)) return false;
        if (target == &value) options->settingsFiles.push_back(value);
    }
    if (options->apoPath.empty()) {
        *error = "--apo DLL is required";
        return false;
    }
    if (options->outDir.empty()) {
        *error = "--out DIR is required";
        return false;
    }
    return true;
}

std::string InfUsageText() {
    return "usage: lfxhost inf --apo DLL --device ID --filter REF [--clsid ID] [--hwid ID | --release-hwid ID]\n"
           "                   [--components DLL] [--slot lfx] [--extension-id ID] [--settings FILE] --out DIR\n"
           "Writes the driver package's INF files for the APO in DLL, from the module's own record:\n"
           "  <dll>.inf            the APO component INF (software component SWC\\<hwid>)\n"
           "  <dll>_extension.inf  the extension INF that adds the component and the endpoint's FX\\0 properties\n"
           "  <dll>_legacy.inf     one setup script INF, for local development installs only\n"
           "  --clsid ID           the APO's class id (default: ZAVOLFX's)\n"
           "  --hwid ID            the software component's id, for tests (default: the module's base name)\n"
           "  --release-hwid ID    the component's hardware id for a release, of the form\n"
           "                       SWC\\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]] (vvvv: assigned by Microsoft)\n"
           "  --device ID          required: the hardware id of the audio device the effect extends, as Device\n"
           "                       Manager shows it (Properties, Details, Hardware Ids)\n"
           "  --filter REF         required: the reference string of the device's topology filter that has the\n"
           "                       endpoint: the last part of its interface path (docs/installing.md)\n"
           "  --slot lfx           the endpoint effect slot that names the APO: lfx, the default and only one\n"
           "                       an LFX APO works in; reportedly ignored where the driver sets stream, mode\n"
           "                       or endpoint effects (docs/installing.md)\n"
           "  --components DLL     also register the six effect component classes of DLL\n"
           "  --extension-id ID    the extension INF's ExtensionId; a release needs one the organisation owns\n"
           "                       (default, for tests: derived from the class id, the component's id and\n"
           "                       --device, so every build of the package is the same extension)\n"
           "  --settings FILE      initial endpoint settings, in lfxhost's settings format\n";
}

int RunInfVerb(int argc, const char* const* argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    InfOptions options;
    std::string error;
    if (!ParseInfOptions(arguments, &options, &error)) return ReportError(kWho, error, kUsageError);
    if (options.help) {
        std::fputs(InfUsageText().c_str(), stdout);
        return kSuccess;
    }
    if (!ValidateInfOptions(options, &error)) return ReportError(kWho, error, kUsageError);
    CLSID clsid = kDefaultApoClsid;
    if (!options.clsid.empty() && !ReadClsidOption(options.clsid, &clsid, &error)) {
        return ReportError(kWho, error, kUsageError);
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
    if (!options.extensionId.empty() && !ParseGuid(options.extensionId, &request.extensionId)) {
        return ReportError(kWho,
                           "--extension-id: '" + options.extensionId +
                               "' is not a GUID of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
                           kUsageError);
    }
    request.driverDate = Today();

    const ComApartment apartment;
    if (FAILED(apartment.result())) return ReportError(kWho, "CoInitializeEx failed", kRunFailed);
    ApoModule module;
#ifdef _WIN32
    const std::string modulePath = options.apoPath;
#else
    const std::string modulePath;  // the linked module; DLL names only the file in the package
#endif
    if (!module.Load(modulePath, &error)) return ReportError(kWho, error, kRunFailed);
    if (!ReadRecord(module.getClassObject(), clsid, &request.apo, &error)) return ReportError(kWho, error, kRunFailed);
    if (!CheckRecordValues(request.apo, &error)) return ReportError(kWho, error, kRunFailed);
    error = DriverVersionError(request.apo);
    if (!error.empty()) return ReportError(kWho, error, kRunFailed);
    if (!options.componentsPath.empty() && !ServesComponents(options.componentsPath, &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    if (options.extensionId.empty()) request.extensionId = ExtensionIdOf(request);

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
