#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/inf/inf_reader.h"
#include "tools/inf/inf_package.h"
#include "tools/inf/inf_strings.h"
#include "tools/setting.h"
#include "tools/settings_file.h"

namespace {

using lfxhost::WideString;
using lfxhost::inf::BuildPackage;
using lfxhost::inf::CheckInfText;
using lfxhost::inf::CheckInfValue;
using lfxhost::inf::CheckOptionValues;
using lfxhost::inf::CheckRecordValues;
using lfxhost::inf::InfFileBytes;
using lfxhost::inf::InfValueKind;
using lfxhost::inf::PackageRequest;

constexpr CLSID kClsid = {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
constexpr const char* kHardwareIdSource = "--hwid";

// A post-mix class setting holding any text, as another tool or a hand-edited store could: the
// settings reader takes only class ids, but the INF's checks must hold for any text that gets in.
bool SetTextSetting(PackageRequest* request, const std::string& utf8, std::string* error) {
    request->settings.clear();
    lfxhost::WideString text;
    if (!lfxhost::DecodeSettingText(utf8, &text)) {
        return lfxhost::ParseSettingsText("PKEY_FX_PostMixEffectClsid=" + utf8, "s.txt", &request->settings, error);
    }
    lfxhost::Setting setting;
    setting.key = lfxhost::FindSettingKey("PKEY_FX_PostMixEffectClsid");
    setting.text = text;
    request->settings.push_back(setting);
    return true;
}

// A request every check takes, with a text setting.
PackageRequest Request() {
    PackageRequest request;
    request.apo.clsid = kClsid;
    request.apo.friendlyName = WIDE("ZAVO LFX APO");
    request.apo.copyright = WIDE("Copyright");
    request.apo.majorVersion = 1;
    request.apo.interfaces = {kClsid};
    request.apoFile = "ZAVOLFXAPO.dll";
    request.componentsFile = "ZAVOFXCOMPONENTS.dll";
    request.componentClasses = std::vector<CLSID>(6, kClsid);
    request.hardwareId = "ZAVOLFXAPO";
    request.audioDeviceId = "ROOT\\X";
    request.filterReference = "Speaker";
    request.driverDate = "01/02/2026";
    std::string error;
    EXPECT_TRUE(SetTextSetting(&request, "text", &error));
    return request;
}

// Checks the strict decoder: every malformed form is refused with what it is and its byte, and
// well-formed text of every length decodes.
TEST(InfStrings, DecodesUtf8Strictly) {
    const struct {
        std::string bytes;
        const char* problem;  // empty: decodes
    } cases[] = {
        {"A\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBD", ""},
        {"A\xC0\x8A", "an overlong form (0xC0) at byte 2"},
        {"AB\xC1\xBF", "an overlong form (0xC1) at byte 3"},
        {"\xE0\x80\xAF", "an overlong form of U+002F at byte 1"},
        {"\xE0\x9F\xBF", "an overlong form of U+07FF at byte 1"},
        {"\xF0\x80\x80\xA2", "an overlong form of U+0022 at byte 1"},
        {"\xF0\x8F\xBF\xBF", "an overlong form of U+FFFF at byte 1"},
        {"A\xED\xA0\x80", "a surrogate (U+D800) at byte 2"},
        {"\xED\xBF\xBF", "a surrogate (U+DFFF) at byte 1"},
        {"A\xF0\"", "a truncated sequence at byte 2"},
        {"AB\xE2\x82", "a truncated sequence at byte 3"},
        {"\xE2\x28\xA1", "a truncated sequence at byte 1"},
        {"A\x80", "a continuation byte without a lead byte (0x80) at byte 2"},
        {"\xF4\x90\x80\x80", "a value above U+10FFFF at byte 1"},
        {"\xF5\x80\x80\x80", "a byte that starts no character (0xF5) at byte 1"},
        {"\xFF", "a byte that starts no character (0xFF) at byte 1"},
        {"\xEF\xBF\xBE", "a noncharacter (U+FFFE) at byte 1"},
        {"x\xEF\xB7\x90", "a noncharacter (U+FDD0) at byte 2"},
        {"\xF0\x9F\xBF\xBF", "a noncharacter (U+1FFFF) at byte 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::u32string characters;
        std::string problem;
        EXPECT_EQ(std::string(c.problem).empty(), lfxhost::inf::DecodeUtf8(c.bytes, &characters, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

// Which places take a value: ids (the component id, the device, the filter), file names, and the
// text of a setting, which the writer quotes and escapes.
enum Takers : unsigned { kNone = 0, kDevice = 1, kFile = 2, kSetting = 4, kIds = 8 };

struct Hostile {
    const char* what;
    std::string value;
    unsigned takenBy;
};

const std::vector<Hostile>& HostileStrings() {
    static const std::vector<Hostile> strings = {
        {"overlong line feed", "A\xC0\x8A" "B", kNone},
        {"overlong quote", "A\xC0\xA2" "B", kNone},
        {"overlong slash, 3 bytes", "A\xE0\x80\xAF" "B", kNone},
        {"overlong quote, 4 bytes", "A\xF0\x80\x80\xA2" "B", kNone},
        {"surrogate", "A\xED\xA0\x80" "B", kNone},
        {"lone F0 before a quote", "A\xF0\"B", kNone},
        {"truncated at the end", "AB\xE2\x82", kNone},
        {"stray continuation byte", "A\x80" "B", kNone},
        {"above U+10FFFF", "A\xF4\x90\x80\x80" "B", kNone},
        {"noncharacter U+FFFE", "A\xEF\xBF\xBE" "B", kNone},
        {"noncharacter U+FDD0", "A\xEF\xB7\x90" "B", kNone},
        {"line feed", "A\nB", kNone},
        {"carriage return", "A\rB", kNone},
        {"CRLF and a section", "A\r\n[Strings]", kNone},
        {"Ctrl-Z", "A\x1A" "B", kNone},
        {"NUL", std::string("A\0B", 3), kNone},
        {"tab", "A\tB", kNone},
        {"DEL", "A\x7F" "B", kNone},
        {"NEL U+0085", "A\xC2\x85" "B", kNone},
        {"line separator U+2028", "A\xE2\x80\xA8" "B", kNone},
        {"quote", "A\"B", kSetting},
        {"percent", "50%", kSetting},
        {"doubled percent", "%%", kSetting},
        {"a token", "%ProviderName%", kSetting},
        {"semicolon", "A;B", kSetting},
        {"open bracket", "[Strings]", kSetting},
        {"close bracket", "A]", kSetting},
        {"comma", "A,B", kSetting},
        {"equals", "A=B", kSetting},
        {"final backslash", "A\\", kSetting},
        {"inner backslash", "A\\B", kSetting | kDevice},
        {"inner space", "A B", kSetting},
        {"non-ASCII letter", "caf\xC3\xA9", kSetting | kFile},
        {"outside the basic plane", "\xF0\x9F\x8E\xB5", kSetting | kFile},
        {"64 KiB", std::string(65536, 'A'), kNone},
        {"plain", "ZAVO_1&2.x", kSetting | kFile | kIds},
    };
    return strings;
}

struct OptionPlace {
    const char* option;  // how the message starts
    unsigned taker;
    std::function<bool(PackageRequest*, const std::string&, std::string*)> set;
    // Where the value lands in the written package: file index, section, line, field.
    std::size_t file;
    const char* section;
    std::size_t line;
    std::size_t field;  // 0: the key
};

const std::vector<OptionPlace>& OptionPlaces() {
    const auto plain = [](std::string PackageRequest::*member) {
        return [member](PackageRequest* request, const std::string& value, std::string*) {
            request->*member = value;
            return true;
        };
    };
    static const std::vector<OptionPlace> places = {
        {"--apo", kFile, plain(&PackageRequest::apoFile), 0, "SourceDisksFiles", 0, 0},
        {"--components", kFile, plain(&PackageRequest::componentsFile), 0, "SourceDisksFiles", 1, 0},
        {kHardwareIdSource, kIds, plain(&PackageRequest::hardwareId), 1, "Extension_Component", 0, 1},
        {"--device", kIds | kDevice, plain(&PackageRequest::audioDeviceId), 1, "Zavo.NTamd64.10.0...17763", 0, 2},
        {"--filter", kIds, plain(&PackageRequest::filterReference), 1, "Extension_Install.NT.Interfaces", 1, 2},
        {"--settings: PKEY_FX_PostMixEffectClsid", kSetting,
         [](PackageRequest* request, const std::string& value, std::string* error) {
             return SetTextSetting(request, value, error);
         },
         1, "Extension_FxProperties", 3, 5},
    };
    return places;
}

// The shape of a document: its sections in order, each line's key and number of fields.
std::vector<std::string> Shape(const inf_test::InfDocument& document) {
    std::vector<std::string> shape;
    for (const auto& [name, lines] : document.sections) {
        shape.push_back("[" + name + "]");
        for (const inf_test::InfLine& line : lines) {
            shape.push_back((line.hasKey ? "key " : "") + std::to_string(line.fields.size()));
        }
    }
    return shape;
}

// Checks, for every option whose value goes into an INF and every hostile string, that the value
// is refused with a message naming the option, or, where the place takes it, that the package
// written with it has exactly the shape of the package written with a plain value (no section or
// line added, removed or merged, no field split) and the value itself, whole, in its place.
TEST(InfStrings, HostileStringsPerOption) {
    std::vector<std::vector<std::string>> plainShapes;
    for (const lfxhost::inf::InfFile& file : BuildPackage(Request())) {
        plainShapes.push_back(Shape(inf_test::ReadInf(InfFileBytes(file.text))));
    }
    for (const OptionPlace& place : OptionPlaces()) {
        for (const Hostile& hostile : HostileStrings()) {
            SCOPED_TRACE(std::string(place.option) + ", " + hostile.what);
            PackageRequest request = Request();
            std::string error;
            const bool taken = place.set(&request, hostile.value, &error) &&
                               CheckOptionValues(request, kHardwareIdSource, &error);
            ASSERT_EQ((hostile.takenBy & place.taker) != 0, taken) << error;
            if (!taken) {
                // A settings file's own errors name the file and the line.
                const bool named = error.rfind(std::string(place.option) + ":", 0) == 0 ||
                                   (place.taker == kSetting && error.rfind("s.txt:", 0) == 0);
                EXPECT_TRUE(named) << error;
                EXPECT_LT(error.size(), 400u) << "the message repeats the value";
                continue;
            }
            const std::vector<lfxhost::inf::InfFile> files = BuildPackage(request);
            for (std::size_t i = 0; i < files.size(); ++i) {
                const inf_test::InfDocument document = inf_test::ReadInf(InfFileBytes(files[i].text));
                EXPECT_FALSE(document.endedEarly || document.badEncoding || document.linesBeforeSection);
                EXPECT_TRUE(document.undefinedTokens.empty());
                EXPECT_EQ(plainShapes[i], Shape(document)) << files[i].name;
                if (i != place.file) continue;
                const std::vector<inf_test::InfLine>* lines = inf_test::FindSection(document, place.section);
                ASSERT_NE(nullptr, lines);
                ASSERT_LT(place.line, lines->size());
                const inf_test::InfLine& line = (*lines)[place.line];
                const std::string landed = place.field == 0 ? line.key : line.fields.at(place.field - 1);
                EXPECT_EQ(hostile.value, landed);
            }
        }
    }
}

// Checks the length limits, given or derived, at their boundaries: an id's SWC\ form and a
// device's id stay below 200 characters, a reference string has at most 200, file names (also
// the INF and catalog names made from the APO's) at most 255, a setting's text at most 511.
TEST(InfStrings, LimitsAtTheirBoundaries) {
    const struct {
        const char* option;
        std::function<void(PackageRequest*, std::size_t)> set;
        std::size_t most;
    } cases[] = {
        {"--hwid", [](PackageRequest* r, std::size_t n) { r->hardwareId.assign(n, 'H'); }, 195},
        {"--device", [](PackageRequest* r, std::size_t n) { r->audioDeviceId.assign(n, 'D'); }, 199},
        {"--filter", [](PackageRequest* r, std::size_t n) { r->filterReference.assign(n, 'F'); }, 200},
        {"--components", [](PackageRequest* r, std::size_t n) { r->componentsFile.assign(n, 'C'); }, 255},
        // The longest name made from it: <base>_extension.inf, 14 more than the base.
        {"--apo (the INF and catalog names",
         [](PackageRequest* r, std::size_t n) { r->apoFile = std::string(n - 4, 'A') + ".dll"; },
         255 - 14 + 4},
        {"--settings: PKEY_FX_PostMixEffectClsid",
         [](PackageRequest* r, std::size_t n) {
             std::string error;
             SetTextSetting(r, std::string(n, 'S'), &error);
         },
         511},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        PackageRequest request = Request();
        std::string error;
        c.set(&request, c.most);
        EXPECT_TRUE(CheckOptionValues(request, kHardwareIdSource, &error)) << error;
        c.set(&request, c.most + 1);
        EXPECT_FALSE(CheckOptionValues(request, kHardwareIdSource, &error));
        EXPECT_EQ(0u, error.rfind(c.option, 0)) << error;
        EXPECT_NE(std::string::npos, error.find(" characters, where ")) << error;
    }
}

// Checks the module record's texts: written quoted in [Strings], they may hold quotes, but no
// control character, noncharacter, unpaired surrogate or %, whose doubling [Strings] does not
// settle; an empty copyright is a text like any other.
TEST(InfStrings, RecordTextsAreChecked) {
    const struct {
        WideString text;
        const char* error;  // empty: taken
    } cases[] = {
        {WIDE("ZAVO \"LFX\" APO; [x], y=z"), ""},
        {WideString(), ""},
        {WideString(255, WCHAR('n')), ""},
        {WIDE("A\nB"), "the module's FriendlyName: a control character (U+000A) at character 2, which a text in "
                       "[Strings] cannot hold (printable characters, none of %)"},
        {WIDE("A\x1A" "B"), "the module's FriendlyName: a control character (U+001A) at character 2, which a text "
                            "in [Strings] cannot hold (printable characters, none of %)"},
        {WideString(WIDE("A\0B"), 3), "the module's FriendlyName: a control character (U+0000) at character 2, which a "
                                 "text in [Strings] cannot hold (printable characters, none of %)"},
        {WIDE("100%"), "the module's FriendlyName: '%' at character 4, which a text in [Strings] cannot hold "
                       "(printable characters, none of %)"},
        {WideString(WIDE("A\xD800") WIDE("B")),
         "the module's FriendlyName: an unpaired surrogate (U+D800) at character 2"},
        {WideString(WIDE("AB\xDC00")), "the module's FriendlyName: an unpaired surrogate (U+DC00) at character 3"},
        {WideString(WIDE("\xFFFE")), "the module's FriendlyName: a noncharacter (U+FFFE) at character 1, which a text "
                                "in [Strings] cannot hold (printable characters, none of %)"},
    };
    for (const auto& c : cases) {
        lfxhost::inf::ApoRecord record;
        record.friendlyName = c.text;
        record.copyright = WIDE("Copyright");
        std::string error;
        EXPECT_EQ(std::string(c.error).empty(), CheckRecordValues(record, &error));
        EXPECT_EQ(c.error, error);
    }
    lfxhost::inf::ApoRecord record;
    record.friendlyName = WIDE("ZAVO");
    record.copyright = WIDE("(c)\r");
    std::string error;
    EXPECT_FALSE(CheckRecordValues(record, &error));
    EXPECT_EQ(0u, error.rfind("the module's Copyright: a control character (U+000D)", 0)) << error;
}

// Checks the messages of the three kinds of refusal: what the character is and where, what the
// place takes; and that a valid text of every kind passes.
TEST(InfStrings, MessagesSayWhatAndWhere) {
    std::string error;
    EXPECT_FALSE(CheckInfValue("--device", "PCI\\VEN_1;x", InfValueKind::kDeviceId, &error));
    EXPECT_EQ("--device: ';' at character 10, which a hardware id cannot hold (printable ASCII, no spaces, none of , "
              "; \" % = [ ])",
              error);
    EXPECT_FALSE(CheckInfValue("--device", "ROOT\\X\\", InfValueKind::kDeviceId, &error));
    EXPECT_EQ("--device: a final \\, which would continue the INF line onto the next", error);
    EXPECT_FALSE(CheckInfValue("--filter", "", InfValueKind::kReferenceString, &error));
    EXPECT_EQ("--filter: empty, where a reference string is needed", error);
    EXPECT_FALSE(CheckInfValue("--hwid", "Z\xC3\xA9", InfValueKind::kComponentId, &error));
    EXPECT_EQ("--hwid: a character outside printable ASCII (U+00E9) at character 2, which a software component id "
              "cannot hold (printable ASCII, no spaces, none of , ; \" % = [ ] \\ /)",
              error);
    EXPECT_FALSE(CheckInfValue("--apo", "A\xC0\x8A.dll", InfValueKind::kFileName, &error));
    EXPECT_EQ("--apo: not valid UTF-8: an overlong form (0xC0) at byte 2", error);
    EXPECT_TRUE(CheckInfText("x", WIDE("a \"b\" 50% c\\"), InfValueKind::kValueText, &error)) << error;
}

}  // namespace
