#include "tools/inf/inf_verb.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lfx/effect_component.h"
#include "platform/platform.h"
#include "tools/audio_format.h"
#include "tools/com_ptr.h"
#include "tools/exit_status.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/module_loader.h"
#include "tools/host/session.h"
#include "tools/hresult_text.h"
#include "tools/inf/inf_identifiers.h"
#include "tools/inf/inf_options.h"
#include "tools/inf/inf_package.h"
#include "tools/inf/name_based_guid.h"
#include "tools/settings_file.h"
#include "wave/file_io.h"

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

// Writes beside the target and renames over it, so a failed write leaves what was there.
bool WriteFile(const std::filesystem::path& folder, const InfFile& file, std::string* error) {
    const std::filesystem::path target = folder / file.name;
    std::filesystem::path temporary = target;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string bytes = InfFileBytes(file.text);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            *error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, target, code);
    if (code) {
        std::filesystem::remove(temporary, code);
        *error = "cannot replace " + target.string();
        return false;
    }
    return true;
}

// The modules' file names as the package installs them, and the software component's id, which
// defaults to the APO module's base name. They go into INF lines as they are, so they follow the
// rules of --hwid; two modules in one package need two file names.
bool NameModules(const InfOptions& options, PackageRequest* request, std::string* error) {
    const char* rule = "may not contain , ; \" % or spaces, which INF lines cannot hold: rename the file";
    request->apoFile = ModuleFileName(options.apoPath);
    if (!IsPlainId("--apo", request->apoFile, ",;\"%", rule, error)) return false;
    request->hardwareId = options.hardwareId;
    if (request->hardwareId.empty()) request->hardwareId = request->apoFile.substr(0, request->apoFile.rfind('.'));
    if (options.componentsPath.empty()) return true;
    request->componentsFile = ModuleFileName(options.componentsPath);
    if (!IsPlainId("--components", request->componentsFile, ",;\"%", rule, error)) return false;
    std::string apo = request->apoFile, components = request->componentsFile;
    for (std::string* name : {&apo, &components})
        for (char& c : *name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (apo != components) return true;
    *error = "--components: the effect components' module must be another file than the APO's";
    return false;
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
    if (!options.audioDeviceId.empty()) request.audioDeviceId = options.audioDeviceId;
    if (!options.filterReference.empty()) request.filterReference = options.filterReference;
    if (!options.componentsPath.empty()) {
        for (int n = 1; n <= kComponentCount; ++n) request.componentClasses.push_back(ComponentClassId(n));
    }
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
        if (!WriteFile(folder, file, &error)) return ReportError(kWho, error, kRunFailed);
    }
    return kSuccess;
}

}  // namespace lfxhost::inf
