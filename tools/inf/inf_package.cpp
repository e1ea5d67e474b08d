#include "tools/inf/inf_package.h"

#include <cstdio>
#include <map>

#include "tools/audio_format.h"
#include "tools/inf/inf_identifiers.h"
#include "tools/inf/inf_strings.h"
#include "tools/wide_string.h"

namespace lfxhost::inf {
namespace {

// AddRegLine still writes the commas around it, so a string value shows as two commas in a row
// before its data.
constexpr const char* kRegSz = "";                // REG_SZ: the flags field left empty
constexpr const char* kRegDword = "0x00010001";   // FLG_ADDREG_TYPE_DWORD
constexpr const char* kRegExpandSz = "0x00020000";  // FLG_ADDREG_TYPE_EXPAND_SZ

// Lines of one INF file, joined with CRLF.
class InfText {
public:
    void Line(const std::string& line = "") { text_ += line + "\r\n"; }
    void Comment(const std::string& comment) { Line("; " + comment); }
    // The comment and blank line come before the header, so in the file they stand at the end of
    // the previous section; they hold no entry, so setup ignores them there. The first section or
    // comment of a file gets no blank line above it.
    void Section(const std::string& name, const std::string& comment) {
        if (!text_.empty()) Line();
        Comment(comment);
        Line("[" + name + "]");
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A quoted INF string: quotes are doubled, and percent signs too, since %name% is a token.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // The character is added once here and a second time below when it is special: 5" 10%
        // becomes "5"" 10%%".
        quoted += c;
        if (c == '"' || c == '%') quoted += c;
    }
    return quoted + "\"";
}

std::string Hex(std::uint32_t value) {
    // Ten characters and the terminator fit: 14 gives 0x0000000E.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string Token(const std::string& name) { return "%" + name + "%"; }

std::string BaseName(const std::string& file) {
    // Without a dot rfind gives npos and substr keeps the whole name. Only the last extension
    // goes: My.Apo.dll becomes my.apo. Letters outside A to Z stay as they are, whatever the
    // locale.
    std::string base = file.substr(0, file.rfind('.'));
    for (char& c : base) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return base;
}

// The three files' names after the module's base name, in BuildPackage's order.
const char* const kFileParts[] = {"", "_extension", "_legacy"};
enum FilePart { kComponentPart, kExtensionPart, kLegacyPart };

std::string FileName(const PackageRequest& request, FilePart part, const char* extension) {
    return BaseName(request.apoFile) + kFileParts[part] + extension;
}

// Joins the five AddReg fields without quoting any, so a caller quotes a value that holds commas,
// spaces or braces it wants kept as text. An empty name addresses the key's default value.
// FxLines, for example, gets HKR,FX\0,%PKEY_FX_Association%,,%KSNODETYPE_ANY%.
std::string AddRegLine(const std::string& root, const std::string& key, const std::string& name,
                       const char* flags, const std::string& value) {
    return root + "," + key + "," + name + "," + flags + "," + value;
}

// The settings in file order with later values of a key replacing earlier ones.
std::vector<Setting> LastOfEachKey(const std::vector<Setting>& settings) {
    std::vector<Setting> last;
    for (const Setting& setting : settings) {
        bool replaced = false;
        for (Setting& kept : last) {
            if (kept.key == setting.key) {
                // The newer value takes the place of the older one, so the order is that of first
                // appearance: A=1, B=2, A=3 gives A=3, B=2. FxLines and SettingStrings both go
                // through here, so each token that is used is defined, and defined once.
                kept = setting;
                replaced = true;
            }
        }
        if (!replaced) last.push_back(setting);
    }
    return last;
}

// [Version] starts with the signature of an INF for Windows NT-based systems.
void VersionHeader(InfText* inf, const std::string& comment) {
    // Opens the section only. The component and extension builders add their Class and ClassGuid
    // lines next, and VersionSection then completes it.
    inf->Section("Version", comment);
    inf->Line("Signature   = \"$WINDOWS NT$\"");
}

void VersionSection(InfText* inf, const PackageRequest& request, const std::string& catalog) {
    inf->Line("Provider    = %ProviderName%");
    inf->Line("DriverVer   = " + request.driverDate + "," + std::to_string(request.apo.majorVersion) + "." +
              std::to_string(request.apo.minorVersion) + ".0.0");
    inf->Line("CatalogFile = " + catalog);
    inf->Line("PnpLockDown = 1");
}

// The files of the package: the module, and the components' module when there is one.
std::vector<std::string> PackageFiles(const PackageRequest& request) {
    // The source list, the copy lists and the signature attributes are all written from this list,
    // so a module added here reaches each of them.
    std::vector<std::string> files = {request.apoFile};
    if (!request.componentsFile.empty()) files.push_back(request.componentsFile);
    return files;
}

// Used by the two INFs that copy files; the extension INF copies none and does without these
// sections.
void SourceSections(InfText* inf, const PackageRequest& request) {
    inf->Section("SourceDisksNames", "The package is one folder: every file comes from disk 1.");
    inf->Line("1 = %DiskName%");
    inf->Section("SourceDisksFiles", "The files of the package, all on disk 1.");
    for (const std::string& file : PackageFiles(request)) inf->Line(file + " = 1");
}

// The COM class of one module's class id: the class name and the in-process server.
void ClassLines(InfText* inf, const std::string& root, const std::string& classes, const CLSID& clsid,
                const std::string& nameToken, const char* serverFlags, const std::string& serverPath) {
    // The classes prefix carries the difference between the two roots: "Classes\" below HKR and
    // nothing below HKCR, where CLSID is a direct subkey.
    const std::string key = classes + "CLSID\\" + GuidText(clsid);
    // The empty name makes this the default value of the class key. The token has to be one
    // StringsSection defines, such as ApoClassName or ComponentName1.
    inf->Line(AddRegLine(root, key, "", kRegSz, Token(nameToken)));
    // The server path is the default value of InprocServer32. It goes in unquoted, which works
    // because RunInfVerb refuses file names with spaces, commas, quotes or percent signs.
    inf->Line(AddRegLine(root, key + "\\InprocServer32", "", serverFlags, serverPath));
    // "Both" lets COM create the object directly in a caller's apartment of either kind, without a
    // proxy.
    inf->Line(AddRegLine(root, key + "\\InprocServer32", "ThreadingModel", kRegSz, "\"Both\""));
}

// The APO record, value for value as GetRegistrationProperties gives it and in the order the
// module's own registration writes it. The key is AudioEngine\AudioProcessingObjects below the
// root in both places: below HKCR for the legacy install, and directly below the component's HKR
// for the component install, where AudioEngine is not inside Classes (Microsoft's componentized
// APO samples write HKR,AudioEngine\..., and their maintainers state that under HKR the CLSID and
// AudioEngine keys are not peers).
void RecordLines(InfText* inf, const std::string& root, const ApoRecord& apo) {
    const std::string key = "AudioEngine\\AudioProcessingObjects\\" + GuidText(apo.clsid);
    const struct {
        const char* name;
        UINT32 value;
    } numbers[] = {
        {"MajorVersion", apo.majorVersion},
        {"MinorVersion", apo.minorVersion},
        {"Flags", apo.flags},
        {"MinInputConnections", apo.minInputConnections},
        {"MaxInputConnections", apo.maxInputConnections},
        {"MinOutputConnections", apo.minOutputConnections},
        {"MaxOutputConnections", apo.maxOutputConnections},
        {"MaxInstances", apo.maxInstances},
        {"NumAPOInterfaces", static_cast<UINT32>(apo.interfaces.size())},
    };
    inf->Line(AddRegLine(root, key, "FriendlyName", kRegSz, "%ApoFriendlyName%"));
    inf->Line(AddRegLine(root, key, "Copyright", kRegSz, "%ApoCopyright%"));
    for (const auto& number : numbers) inf->Line(AddRegLine(root, key, number.name, kRegDword, Hex(number.value)));
    for (std::size_t i = 0; i < apo.interfaces.size(); ++i) {
        const std::string quoted = '"' + GuidText(apo.interfaces[i]) + '"';
        inf->Line(AddRegLine(root, key, "APOInterface" + std::to_string(i), kRegSz, quoted));
    }
}

// Every class of the package: the APO's, then the six components' when the package has them, and
// the APO record. `classes` is where COM classes go below `root`: HKCR itself, or the component's
// HKR\Classes, which COM reads as the device's own class registrations.
void AllClassLines(InfText* inf, const PackageRequest& request, const std::string& root, const std::string& classes,
                   const char* serverFlags, const std::string& folder) {
    inf->Comment("The APO's COM class: the audio engine creates it by class id.");
    ClassLines(inf, root, classes, request.apo.clsid, "ApoClassName", serverFlags, folder + "\\" + request.apoFile);
    inf->Comment("The APO record the audio engine reads before it loads the module.");
    RecordLines(inf, root, request.apo);
    if (request.componentsFile.empty()) return;
    inf->Comment("The effect components the APO creates by class id.");
    for (std::size_t i = 0; i < request.componentClasses.size(); ++i) {
        ClassLines(inf, root, classes, request.componentClasses[i], "ComponentName" + std::to_string(i + 1),
                   serverFlags, folder + "\\" + request.componentsFile);
    }
}

// The FX\0 values of the endpoint: the association, the name, the class id in its slot and the
// settings.
void FxLines(InfText* inf, const PackageRequest& request) {
    inf->Line(AddRegLine("HKR", "FX\\0", "%PKEY_FX_Association%", kRegSz, "%KSNODETYPE_ANY%"));
    inf->Line(AddRegLine("HKR", "FX\\0", "%PKEY_ItemNameDisplay%", kRegSz, "%ApoFriendlyName%"));
    const std::string clsid = "\"" + GuidText(request.apo.clsid) + "\"";
    inf->Line(AddRegLine("HKR", "FX\\0", Token(request.slot->token), kRegSz, clsid));
    const std::vector<Setting> settings = LastOfEachKey(request.settings);
    if (settings.empty()) return;
    inf->Comment("The endpoint's initial settings, which the APO reads when it starts.");
    for (const Setting& setting : settings) {
        const std::string name = Token(setting.key->name);
        if (setting.key->type == VT_UI4) {
            inf->Line(AddRegLine("HKR", "FX\\0", name, kRegDword, Hex(setting.number)));
        } else {
            inf->Line(AddRegLine("HKR", "FX\\0", name, kRegSz, Quoted(Utf8(setting.text))));
        }
    }
}

// The [Strings] section: the texts of the record, the names, and every identifier the file uses.
void StringsSection(InfText* inf, const PackageRequest& request, const std::vector<std::string>& extra) {
    // Called last by each builder. The fixed texts come first and the extra lines follow in the
    // same section, so extra may hold both definitions and whole comment lines.
    inf->Section("Strings", "Texts and identifiers the lines above name as %token%.");
    inf->Line("ProviderName = \"ZAVO\"");
    inf->Line("ManufacturerName = \"ZAVO\"");
    inf->Line("DiskName = " + Quoted(request.apoFile + " package"));
    // Texts from the module may hold quotes or percent signs, so they pass through Quoted after
    // conversion to UTF-8.
    inf->Line("ApoDeviceDesc = " + Quoted(Utf8(request.apo.friendlyName) + " (software component)"));
    inf->Line("ApoClassName = " + Quoted(Utf8(request.apo.friendlyName)));
    inf->Line("ApoFriendlyName = " + Quoted(Utf8(request.apo.friendlyName)));
    inf->Line("ApoCopyright = " + Quoted(Utf8(request.apo.copyright)));
    if (!request.componentsFile.empty()) {
        // One name for each class, under the same condition and numbering as the lines of
        // AllClassLines that use them.
        for (std::size_t i = 0; i < request.componentClasses.size(); ++i) {
            inf->Line("ComponentName" + std::to_string(i + 1) + " = " +
                      Quoted("Effect component " + std::to_string(i + 1) + " of " + request.componentsFile));
        }
    }
    for (const std::string& line : extra) inf->Line(line);
}

// Gives two lines for each token, its meaning as a comment and its definition, in the order of the
// tokens passed. An empty list gives no lines.
std::vector<std::string> IdentifierStrings(const std::vector<std::string>& tokens) {
    std::vector<std::string> lines;
    for (const std::string& token : tokens) {
        for (int i = 0; i < InfIdentifierCount(); ++i) {
            const InfIdentifier& identifier = InfIdentifiers()[i];
            if (token == identifier.token) {
                lines.push_back("; " + std::string(identifier.meaning));
                // The quotes keep a value such as "{fmtid},0" together, since its comma would
                // otherwise end the field.
                lines.push_back(token + " = \"" + identifier.value + "\"");
            }
        }
    }
    return lines;
}

// Defines the tokens FxLines writes for the settings: the key's name stands for its "{fmtid},pid".
std::vector<std::string> SettingStrings(const PackageRequest& request) {
    std::vector<std::string> lines;
    for (const Setting& setting : LastOfEachKey(request.settings)) {
        lines.push_back(std::string(setting.key->name) + " = \"" + PropertyKeyText(setting.key->key) + "\"");
    }
    return lines;
}

// The one models section, for 64-bit Windows from `build` on. There is no undecorated section:
// it would offer the same install to every older build, where what the package relies on is
// missing.
void ManufacturerSections(InfText* inf, const std::string& install, const std::string& hardwareId,
                          const std::string& description, const char* build, const std::string& why) {
    const std::string models = std::string("NTamd64.10.0...") + build;
    inf->Section("Manufacturer", "64-bit Windows 10 build " + std::string(build) + " and later only: " + why);
    inf->Line("%ManufacturerName% = Zavo, " + models);
    inf->Section("Zavo." + models, "The device this INF installs on.");
    inf->Line(description + " = " + install + ", " + hardwareId);
}

InfFile ComponentInf(const PackageRequest& request) {
    const std::string name = FileName(request, kComponentPart, ".inf");
    InfText inf;
    inf.Comment(name + ": the APO component INF of " + request.apoFile + ", written by lfxhost inf from the");
    inf.Comment("module's own registration record. It installs the software component SWC\\" +
                request.hardwareId + ",");
    inf.Comment("which the extension INF adds to the audio device, copies the modules into the driver store");
    inf.Comment("and registers their classes and the APO record with AddReg lines below the component's key.");
    VersionHeader(&inf, "A driver package of the setup class AudioProcessingObject.");
    inf.Line("Class       = AudioProcessingObject");
    inf.Line("ClassGuid   = " + std::string(InfIdentifierValue("ClassGuid_AudioProcessingObject")));
    VersionSection(&inf, request, FileName(request, kComponentPart, ".cat"));
    SourceSections(&inf, request);
    inf.Section("DestinationDirs", "13: the package's own folder in the driver store, where the modules run from.");
    inf.Line("ApoComponent_CopyFiles = 13");
    inf.Section("SignatureAttributes",
                "The audio engine's protected process loads only modules whose signature carries PETrust.");
    for (const std::string& file : PackageFiles(request)) inf.Line(file + " = SignatureAttributes.PETrust");
    inf.Section("SignatureAttributes.PETrust", "The signature attribute the modules above ask for.");
    inf.Line("PETrust = true");
    ManufacturerSections(&inf, "ApoComponent_Install", "SWC\\" + request.hardwareId, "%ApoDeviceDesc%", "19041",
                         "COM reads device-relative classes (HKR\\Classes) from 2004 on.");
    inf.Section("ApoComponent_Install.NT", "Installs the component: its files and its registry entries.");
    inf.Line("CopyFiles = ApoComponent_CopyFiles");
    inf.Line("AddReg    = ApoComponent_AddReg");
    inf.Section("ApoComponent_Install.NT.HW", "The component device's own key: its name in Device Manager.");
    inf.Line("AddReg    = ApoComponent_HwAddReg");
    inf.Section("ApoComponent_Install.NT.Services",
                "A software component runs no driver: the null service (SPSVCINST_ASSOCSERVICE without a name).");
    inf.Line("AddService = , 0x00000002");
    inf.Section("ApoComponent_CopyFiles", "The modules, copied into the driver store.");
    for (const std::string& file : PackageFiles(request)) inf.Line(file);
    inf.Section("ApoComponent_AddReg",
                "HKR is the component's software key: the COM classes go below HKR\\Classes, the device-relative "
                "COM registrations, and the APO record below HKR\\AudioEngine; %13% is the driver store folder.");
    AllClassLines(&inf, request, "HKR", "Classes\\", kRegExpandSz, "%13%");
    inf.Section("ApoComponent_HwAddReg", "HKR here is the device's hardware key.");
    inf.Line(AddRegLine("HKR", "", "FriendlyName", kRegSz, "%ApoDeviceDesc%"));
    StringsSection(&inf, request, IdentifierStrings({}));
    return {name, inf.text()};
}

InfFile ExtensionInf(const PackageRequest& request) {
    const std::string name = FileName(request, kExtensionPart, ".inf");
    InfText inf;
    inf.Comment(name + ": the extension INF that attaches the " + request.apoFile + " effect to an audio device.");
    inf.Comment("It adds the software component SWC\\" + request.hardwareId + " (installed by " +
                FileName(request, kComponentPart, ".inf") + ") and");
    inf.Comment("writes the FX\\0 properties of the endpoint's topology filter that make the audio engine load");
    inf.Comment("the APO. AudioDeviceHardwareId and FilterReference in [Strings] name the audio driver's device");
    inf.Comment("and its topology filter (lfxhost inf --device and --filter).");
    VersionHeader(&inf, "An extension package: it extends the audio device's own driver package.");
    inf.Line("Class       = Extension");
    inf.Line("ClassGuid   = " + std::string(InfIdentifierValue("ClassGuid_Extension")));
    inf.Line("ExtensionId = " + GuidText(request.extensionId));
    VersionSection(&inf, request, FileName(request, kExtensionPart, ".cat"));
    ManufacturerSections(&inf, "Extension_Install", "%AudioDeviceHardwareId%", "%ExtensionDesc%", "17763",
                         "the audio engine takes componentized APOs from 1809 on.");
    inf.Section("Extension_Install.NT", "Nothing to copy: the modules come with the component package.");
    inf.Section("Extension_Install.NT.Components", "The APO's software component, as a child of the audio device.");
    inf.Line("AddComponent = " + request.hardwareId + ", , Extension_Component");
    inf.Section("Extension_Component", "The component's id: its device gets the hardware id SWC\\<id>.");
    inf.Line("ComponentIds = " + request.hardwareId);
    inf.Line("Description  = %ApoDeviceDesc%");
    inf.Section("Extension_Install.NT.Interfaces",
                "The topology filter's interfaces, in both categories, carry the FX\\0 properties of its endpoint.");
    inf.Line("AddInterface = %KSCATEGORY_AUDIO%, %FilterReference%, Extension_Interface");
    inf.Line("AddInterface = %KSCATEGORY_TOPOLOGY%, %FilterReference%, Extension_Interface");
    inf.Section("Extension_Interface", "What the filter interface gets.");
    inf.Line("AddReg = Extension_FxProperties");
    inf.Section("Extension_FxProperties", "The effect set of the endpoint: which APO runs as its local effect.");
    FxLines(&inf, request);
    std::vector<std::string> extra = {
        "ExtensionDesc = " + Quoted(Utf8(request.apo.friendlyName) + " extension"),
        "; the hardware id of the audio device the effect belongs to",
        "AudioDeviceHardwareId = " + Quoted(request.audioDeviceId),
        "; the reference string of the audio driver's topology filter that has the endpoint",
        "FilterReference = " + Quoted(request.filterReference),
    };
    for (const std::string& line :
         IdentifierStrings({"KSCATEGORY_AUDIO", "KSCATEGORY_TOPOLOGY", "KSNODETYPE_ANY", "PKEY_FX_Association",
                            "PKEY_ItemNameDisplay", request.slot->token})) {
        extra.push_back(line);
    }
    for (const std::string& line : SettingStrings(request)) extra.push_back(line);
    StringsSection(&inf, request, extra);
    return {name, inf.text()};
}

InfFile LegacyInf(const PackageRequest& request) {
    const std::string name = FileName(request, kLegacyPart, ".inf");
    InfText inf;
    inf.Comment(name + ": " + request.apoFile + " in one INF, for local development installs only.");
    inf.Comment("DefaultInstall copies the modules into the system folder and writes the classes and the");
    inf.Comment("APO record below HKEY_CLASSES_ROOT, as the module's own registration does. It is a script");
    inf.Comment("INF that setup runs section by section, not a driver package: global COM classes and the");
    inf.Comment("system folder cannot be part of a signed package. Legacy_FxProperties is for copying into the");
    inf.Comment("AddReg of an audio driver INF's endpoint filter interface; another vendor's INF cannot name it.");
    VersionHeader(&inf, "A setup script INF, run by its DefaultInstall and DefaultUninstall sections.");
    inf.Comment("No Class or ClassGuid, and DefaultUninstall without LegacyUninstall=1: from Windows 10 1903 on,");
    inf.Comment("setup hands an INF with both to DiInstallDriver as a primitive driver, which may not write");
    inf.Comment("HKEY_CLASSES_ROOT or the system folder, and then ignores DefaultUninstall.");
    VersionSection(&inf, request, FileName(request, kLegacyPart, ".cat"));
    SourceSections(&inf, request);
    inf.Section("DestinationDirs", "11: the system folder, where the registered server path points.");
    inf.Line("Legacy_CopyFiles = 11");
    inf.Line("Legacy_DelFiles  = 11");
    inf.Section("DefaultInstall.NTamd64", "Installs the modules and their registry entries.");
    inf.Line("CopyFiles = Legacy_CopyFiles");
    inf.Line("AddReg    = Legacy_AddReg");
    inf.Section("DefaultUninstall.NTamd64", "Takes out what DefaultInstall put in.");
    inf.Line("DelFiles = Legacy_DelFiles");
    inf.Line("DelReg   = Legacy_DelReg");
    inf.Section("Legacy_CopyFiles", "The modules.");
    for (const std::string& file : PackageFiles(request)) inf.Line(file);
    inf.Section("Legacy_DelFiles", "The same modules, in a section of its own: one section for both is an error.");
    for (const std::string& file : PackageFiles(request)) inf.Line(file);
    inf.Section("Legacy_AddReg", "The classes and the APO record, with the server path in the system folder.");
    AllClassLines(&inf, request, "HKCR", "", kRegSz, "%11%");
    inf.Section("Legacy_DelReg", "Each key DefaultInstall wrote, removed with its values and subkeys.");
    inf.Line("HKCR,CLSID\\" + GuidText(request.apo.clsid));
    inf.Line("HKCR,AudioEngine\\AudioProcessingObjects\\" + GuidText(request.apo.clsid));
    if (!request.componentsFile.empty()) {
        for (const CLSID& clsid : request.componentClasses) inf.Line("HKCR,CLSID\\" + GuidText(clsid));
    }
    inf.Section("Legacy_FxProperties",
                "The effect set, to copy into the AddReg of an audio driver INF's topology filter interface.");
    FxLines(&inf, request);
    std::vector<std::string> extra =
        IdentifierStrings({"KSNODETYPE_ANY", "PKEY_FX_Association", "PKEY_ItemNameDisplay", request.slot->token});
    for (const std::string& line : SettingStrings(request)) extra.push_back(line);
    StringsSection(&inf, request, extra);
    return {name, inf.text()};
}

}  // namespace

std::string DriverVersionError(const ApoRecord& apo) {
    // The DriverVer directive's page asks for parts "greater than or equal to zero and less than
    // 65535" and calls 0.0.0.0 not valid; InfVerif's message allows up to 65536. The stricter rule
    // holds for both.
    constexpr UINT32 kMostPerPart = 65534;
    const std::string version = std::to_string(apo.majorVersion) + "." + std::to_string(apo.minorVersion);
    if (apo.majorVersion > kMostPerPart || apo.minorVersion > kMostPerPart) {
        return "the module's record has version " + version +
               ", which cannot be the INF's DriverVer: each part may be 0 to 65534";
    }
    if (apo.majorVersion == 0 && apo.minorVersion == 0) {
        return "the module's record has version 0.0, which cannot be the INF's DriverVer: 0.0.0.0 is not a version";
    }
    return "";
}

std::vector<std::string> PackageFileNames(const PackageRequest& request) {
    std::vector<std::string> names;
    for (const FilePart part : {kComponentPart, kExtensionPart, kLegacyPart}) {
        names.push_back(FileName(request, part, ".inf"));
        names.push_back(FileName(request, part, ".cat"));
    }
    return names;
}

std::vector<InfFile> BuildPackage(const PackageRequest& request) {
    // The order matters to callers that rely on the header's promise. The builders do not use each
    // other's results.
    return {ComponentInf(request), ExtensionInf(request), LegacyInf(request)};
}

std::string InfFileBytes(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    const auto unit = [&bytes](std::uint32_t c) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    };
    // The text was checked before it was written (inf_strings.h). Should a byte still not start a
    // whole character, it alone becomes U+FFFD: it can never take the bytes after it, a quote or a
    // line end, into a character of its own.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::u32string characters;
        std::string problem;
        std::uint32_t c = 0xFFFD;
        if (DecodeUtf8(std::string_view(text).substr(i, length), &characters, &problem) && characters.size() == 1) {
            c = characters[0];
            i += length;
        } else {
            i += 1;
        }
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return bytes;
}

}  // namespace lfxhost::inf
