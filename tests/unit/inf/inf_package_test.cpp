#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/inf/inf_identifiers.h"
#include "tools/inf/inf_package.h"
#include "platform/platform.h"
#include "tools/property_keys.h"

namespace {

using lfxhost::inf::ApoRecord;
using lfxhost::inf::BuildPackage;
using lfxhost::inf::InfFile;
using lfxhost::inf::PackageRequest;

constexpr CLSID kApoClsid = {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
constexpr char kApoClsidText[] = "{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";

// A parsed INF: each section's lines with comments and blank lines dropped, and the [Strings].
struct ParsedInf {
    std::map<std::string, std::vector<std::string>> sections;
    std::map<std::string, std::string> strings;
};

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

ParsedInf Parse(const std::string& text) {
    ParsedInf inf;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = Trim(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.size() - 2);
            inf.sections[section];
            continue;
        }
        inf.sections[section].push_back(line);
        if (section == "Strings") {
            const std::size_t equals = line.find('=');
            inf.strings[Trim(line.substr(0, equals))] = Unquoted(Trim(line.substr(equals + 1)));
        }
    }
    return inf;
}

// One AddReg line split into its five fields, each %token% replaced from [Strings].
std::vector<std::string> Fields(const ParsedInf& inf, const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        std::string field = Unquoted(Trim(line.substr(start, comma - start)));
        if (field.size() > 2 && field.front() == '%' && field.back() == '%') {
            const auto found = inf.strings.find(field.substr(1, field.size() - 2));
            field = found == inf.strings.end() ? "<undefined " + field + ">" : found->second;
        }
        fields.push_back(field);
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

PackageRequest Request() {
    PackageRequest request;
    request.apo.clsid = kApoClsid;
    request.apo.friendlyName = WIDE("ZAVO LFX APO");
    request.apo.copyright = WIDE("Copyright");
    request.apo.interfaces = {kApoClsid};
    request.apoFile = "ZAVOLFXAPO.dll";
    request.hardwareId = "ZAVOLFXAPO";
    request.driverDate = "01/02/2026";
    return request;
}

struct FxValue {
    std::string name;   // the property key, "{fmtid},pid"
    std::string flags;  // the AddReg type flags
    std::string value;
};

std::vector<FxValue> FxValues(const InfFile& file, const std::string& section) {
    const ParsedInf inf = Parse(file.text);
    std::vector<FxValue> values;
    const auto lines = inf.sections.find(section);
    if (lines == inf.sections.end()) return values;
    for (const std::string& line : lines->second) {
        const std::vector<std::string> fields = Fields(inf, line);
        EXPECT_EQ(5u, fields.size()) << line;
        if (fields.size() != 5) continue;
        EXPECT_EQ("HKR", fields[0]) << line;
        EXPECT_EQ("FX\\0", fields[1]) << line;
        values.push_back({fields[2], fields[3], fields[4]});
    }
    return values;
}

// Checks that the FX\0 lines of the extension INF and of the legacy INF carry exactly the
// association, the display name and the APO's class id under the property ids the audio engine
// reads, and each setting under the key the host itself reads it from, with its type.
TEST(InfPackageTest, FxLinesCarryTheEnginesPropertyKeys) {
    PackageRequest request = Request();
    std::vector<FxValue> expected = {
        {"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},0", "", "{00000000-0000-0000-0000-000000000000}"},
        {"{B725F130-47EF-101A-A5F1-02608C9EEBAC},10", "", "ZAVO LFX APO"},
        {"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1", "", kApoClsidText},
    };
    for (int i = 0; i < lfxhost::SettingKeyCount(); ++i) {
        const lfxhost::SettingKey& key = lfxhost::SettingKeys()[i];
        lfxhost::Setting setting;
        setting.key = &key;
        setting.number = 100u + static_cast<UINT32>(i);
        setting.text = WIDE("{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}");
        request.settings.push_back(setting);
        const bool number = key.type == VT_UI4;
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", 100u + static_cast<unsigned>(i));
        expected.push_back({lfxhost::inf::PropertyKeyText(key.key), number ? "0x00010001" : "",
                            number ? hex : "{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}"});
    }
    const std::vector<InfFile> files = BuildPackage(request);
    ASSERT_EQ(3u, files.size());
    for (const auto& [file, section] : {std::pair{files[1], "Extension_FxProperties"},
                                        std::pair{files[2], "Legacy_FxProperties"}}) {
        SCOPED_TRACE(file.name);
        const std::vector<FxValue> values = FxValues(file, section);
        ASSERT_EQ(expected.size(), values.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].name, values[i].name);
            EXPECT_EQ(expected[i].flags, values[i].flags);
            EXPECT_EQ(expected[i].value, values[i].value);
        }
    }
}

// Checks the spelling of the host's own settings keys against the ids the settings are defined
// with, so a key table and the INF can only agree by both being right.
TEST(InfPackageTest, SettingKeysAreWrittenAsInfPropertyKeys) {
    const struct {
        const char* name;
        const char* text;
    } keys[] = {
        {"PKEY_AudioEndpoint_Disable_SysFx", "{1DA5D803-D492-4EDD-8C23-E0C0FFEE7F0E},5"},
        {"PKEY_FX_PostMixEffectClsid", "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2"},
        {"PKEY_Lfx_MultiOutEnable", "{D60C4797-E405-487C-8C7B-F893B1A495D5},0"},
        {"PKEY_Lfx_StereoOutSelect", "{6B846AAD-E4BB-4A09-8CDD-3552821397A6},1"},
        {"PKEY_Lfx_Component3Param1", "{C68ABDF3-A3D6-4444-B58D-8E599422FC9A},1"},
    };
    for (const auto& key : keys) {
        const lfxhost::SettingKey* found = lfxhost::FindSettingKey(key.name);
        ASSERT_NE(nullptr, found) << key.name;
        EXPECT_EQ(key.text, lfxhost::inf::PropertyKeyText(found->key)) << key.name;
    }
}

// Checks that a later value of a setting replaces an earlier one, in the earlier one's place,
// and that quotes and percent signs of a text value are escaped for the INF parser.
TEST(InfPackageTest, SettingsKeepTheLastValueAndEscapeTexts) {
    PackageRequest request = Request();
    lfxhost::Setting first;
    first.key = lfxhost::FindSettingKey("PKEY_Lfx_MultiOutEnable");
    first.number = 1;
    lfxhost::Setting text;
    text.key = lfxhost::FindSettingKey("PKEY_FX_PostMixEffectClsid");
    text.text = WIDE("50% \"x\"");
    lfxhost::Setting last = first;
    last.number = 0;
    request.settings = {first, text, last};
    const std::vector<std::string> lines = Parse(BuildPackage(request)[1].text).sections["Extension_FxProperties"];
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("HKR,FX\\0,%PKEY_Lfx_MultiOutEnable%,0x00010001,0x00000000", lines[3]);
    EXPECT_EQ("HKR,FX\\0,%PKEY_FX_PostMixEffectClsid%,,\"50%% \"\"x\"\"\"", lines[4]);
}

// Checks that every %token% any line of the three files names is defined in its [Strings], and
// that every identifier-table token a file defines has the table's value.
TEST(InfPackageTest, EveryTokenIsDefined) {
    PackageRequest request = Request();
    request.componentsFile = "ZAVOFXCOMPONENTS.dll";
    request.componentClasses = std::vector<CLSID>(6, kApoClsid);
    for (const InfFile& file : BuildPackage(request)) {
        SCOPED_TRACE(file.name);
        const ParsedInf inf = Parse(file.text);
        for (const auto& [section, lines] : inf.sections) {
            for (const std::string& line : lines) {
                for (std::size_t at = line.find('%'); at != std::string::npos;) {
                    const std::size_t end = line.find('%', at + 1);
                    ASSERT_NE(std::string::npos, end) << line;
                    const std::string token = line.substr(at + 1, end - at - 1);
                    const bool dirid = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
                    if (!token.empty() && !dirid) {
                        EXPECT_EQ(1u, inf.strings.count(token)) << token << " in " << line;
                    }
                    at = line.find('%', end + 1);
                }
            }
        }
        for (int i = 0; i < lfxhost::inf::InfIdentifierCount(); ++i) {
            const lfxhost::inf::InfIdentifier& identifier = lfxhost::inf::InfIdentifiers()[i];
            const auto found = inf.strings.find(identifier.token);
            if (found != inf.strings.end()) {
                EXPECT_EQ(identifier.value, found->second);
            }
        }
    }
}

// Checks that each device INF offers its install only to the builds where what it relies on
// exists: the component INF from 19041 (device-relative COM classes), the extension INF from 17763
// (componentized APOs), with one decorated models section each and no undecorated one.
TEST(InfPackageTest, ModelsAreOnlyForBuildsThatWork) {
    const std::vector<InfFile> files = BuildPackage(Request());
    const struct {
        const InfFile& file;
        const char* models;
    } cases[] = {{files[0], "NTamd64.10.0...19041"}, {files[1], "NTamd64.10.0...17763"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.name);
        ParsedInf inf = Parse(c.file.text);
        EXPECT_EQ(std::vector<std::string>{"%ManufacturerName% = Zavo, " + std::string(c.models)},
                  inf.sections["Manufacturer"]);
        std::vector<std::string> models;
        for (const auto& entry : inf.sections) {
            if (entry.first.rfind("Zavo.", 0) == 0) models.push_back(entry.first);
        }
        EXPECT_EQ(std::vector<std::string>{"Zavo." + std::string(c.models)}, models);
    }
    EXPECT_EQ(0u, Parse(files[2].text).sections.count("Manufacturer"));
}

// Checks that no file section is both copied and deleted by name (InfVerif 1205), that every
// deleted section lists what a copied one does, and that the legacy INF stays a setup script:
// no Class, no ClassGuid, no LegacyUninstall, which would make setup install it as a primitive
// driver that may not write HKEY_CLASSES_ROOT.
TEST(InfPackageTest, LegacyInfIsAScriptWithItsOwnDeleteSection) {
    PackageRequest request = Request();
    request.componentsFile = "ZAVOFXCOMPONENTS.dll";
    request.componentClasses = std::vector<CLSID>(6, kApoClsid);
    const std::vector<InfFile> files = BuildPackage(request);
    for (const InfFile& file : files) {
        SCOPED_TRACE(file.name);
        ParsedInf inf = Parse(file.text);
        std::map<std::string, std::string> use;  // section: "copy" or "delete"
        for (const auto& [section, lines] : inf.sections) {
            for (const std::string& line : lines) {
                const std::string key = Trim(line.substr(0, line.find('=')));
                if (key != "CopyFiles" && key != "DelFiles") continue;
                const std::string named = Trim(line.substr(line.find('=') + 1));
                const std::string kind = key == "CopyFiles" ? "copy" : "delete";
                EXPECT_TRUE(use.emplace(named, kind).second || use[named] == kind) << named;
            }
        }
        for (const auto& [section, kind] : use) {
            if (kind == "delete") {
                EXPECT_EQ(inf.sections["Legacy_CopyFiles"], inf.sections[section]);
            }
        }
    }
    const ParsedInf legacy = Parse(files[2].text);
    for (const std::string& line : legacy.sections.at("Version")) {
        for (const char* key : {"Class", "ClassGuid"}) {
            EXPECT_NE(key, Trim(line.substr(0, line.find('=')))) << line;
        }
    }
    for (const std::string& line : legacy.sections.at("DefaultUninstall.NTamd64")) {
        EXPECT_EQ(std::string::npos, line.find("LegacyUninstall")) << line;
    }
}

// Checks that the component device gets its FriendlyName from its .HW section, as Device Manager
// shows it.
TEST(InfPackageTest, ComponentDeviceHasAFriendlyName) {
    ParsedInf inf = Parse(BuildPackage(Request())[0].text);
    EXPECT_EQ(std::vector<std::string>{"AddReg    = ApoComponent_HwAddReg"},
              inf.sections["ApoComponent_Install.NT.HW"]);
    const std::vector<std::string> lines = inf.sections["ApoComponent_HwAddReg"];
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ((std::vector<std::string>{"HKR", "", "FriendlyName", "", "ZAVO LFX APO (software component)"}),
              Fields(inf, lines[0]));
}

// Checks that a record version becomes DriverVer only while each part is below 65535 and not both
// are zero, as the DriverVer directive asks.
TEST(InfPackageTest, DriverVersionPartsBelow65535AndNotZero) {
    ApoRecord record;
    const struct {
        UINT32 major;
        UINT32 minor;
        const char* error;
    } cases[] = {
        {1, 0, ""},
        {0, 1, ""},
        {65534, 65534, ""},
        {65534, 65535,
         "the module's record has version 65534.65535, which cannot be the INF's DriverVer: each part may be 0 to "
         "65534"},
        {70000, 0,
         "the module's record has version 70000.0, which cannot be the INF's DriverVer: each part may be 0 to 65534"},
        {0, 0, "the module's record has version 0.0, which cannot be the INF's DriverVer: 0.0.0.0 is not a version"},
    };
    for (const auto& c : cases) {
        record.majorVersion = c.major;
        record.minorVersion = c.minor;
        EXPECT_EQ(c.error, lfxhost::inf::DriverVersionError(record)) << c.major << "." << c.minor;
    }
}

// Checks the bytes of a stored INF file: a UTF-16LE byte order mark, then the text's characters,
// including one outside the basic plane as a surrogate pair.
TEST(InfPackageTest, FileBytesAreUtf16WithByteOrderMark) {
    EXPECT_EQ(std::string("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x00\xDE", 10),
              lfxhost::inf::InfFileBytes("A\xC3\xA9\xF0\x9F\x98\x80"));
}

}  // namespace
