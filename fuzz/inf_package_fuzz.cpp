// libFuzzer target for the INF writer: random option values (module file names, component id,
// device, filter, a setting's text, the record's names and versions) go through the package's
// checks, and every request they let through is written and read back by a small reader that
// shares no code with the writer (tests/unit/inf/inf_reader.h). The package must then have
// exactly the sections and lines of the same package written with plain stand-in values, and in
// every place a stand-in went, the value itself, whole: no input may add, remove or merge a line
// or a section, split a field or reach past its place. Any bytes also go through InfFileBytes,
// whose output must stay UTF-16 that reads back without an early end.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/inf/inf_reader.h"
#include "tools/inf/inf_package.h"
#include "tools/inf/inf_strings.h"
#include "tools/property_keys.h"

namespace {

using lfxhost::WideString;
using lfxhost::inf::InfFile;
using lfxhost::inf::PackageRequest;

constexpr CLSID kClsid = {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
constexpr GUID kExtensionId = {0x0C51229A, 0xBAFE, 0x50EA, {0x8F, 0xEB, 0x9C, 0x18, 0xB0, 0xDD, 0x1A, 0x02}};

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "inf_package_fuzz: %s\n", what);
        std::abort();
    }
}

// The bytes as UTF-16 code units, two by two: any unit, lone surrogates too.
WideString Units(const std::string& bytes) {
    WideString text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
}

// ASCII letters in lower case, as the package names its files after the APO module.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The values of one request, in UTF-8, and the stand-ins that take their places.
struct Values {
    std::string apoBase;  // the APO module is <apoBase>.dll
    std::string componentsBase;
    std::string hardwareId;
    std::string device;
    std::string filter;
    std::string setting;
    std::string friendlyName;
    std::string copyright;
};

const Values kStandIns = {"QQAQQ", "QQCQQ", "QQHQQ", "QQDQQ", "QQLQQ", "QQSQQ", "QQFQQ", "QQRQQ"};

WideString Wide(const std::string& ascii) { return WideString(ascii.begin(), ascii.end()); }

PackageRequest RequestOf(const Values& values, const WideString& setting, const WideString& friendlyName,
                         const WideString& copyright, UINT32 major, UINT32 minor, UINT32 number, bool components) {
    PackageRequest request;
    request.apo.clsid = kClsid;
    request.apo.friendlyName = friendlyName;
    request.apo.copyright = copyright;
    request.apo.majorVersion = major;
    request.apo.minorVersion = minor;
    request.apo.interfaces = {kClsid};
    request.apoFile = values.apoBase + ".dll";
    if (components) {
        request.componentsFile = values.componentsBase + ".dll";
        request.componentClasses = std::vector<CLSID>(6, kClsid);
    }
    request.hardwareId = values.hardwareId;
    request.audioDeviceId = values.device;
    request.filterReference = values.filter;
    request.extensionId = kExtensionId;
    request.driverDate = "01/02/2026";
    lfxhost::Setting text;
    text.key = lfxhost::FindSettingKey("PKEY_FX_PostMixEffectClsid");
    text.text = setting;
    lfxhost::Setting dword;
    dword.key = lfxhost::FindSettingKey("PKEY_Lfx_MultiOutEnable");
    dword.number = number;
    request.settings = {text, dword};
    return request;
}

// The field of the stand-ins' package with every stand-in (and the lower-case form of the module
// names) replaced by its value, in one pass, so a value holding a stand-in's text is left alone.
std::string Expected(const std::string& field, const std::vector<std::pair<std::string, std::string>>& swaps) {
    std::string out;
    for (std::size_t i = 0; i < field.size();) {
        bool swapped = false;
        for (const auto& [standIn, value] : swaps) {
            if (field.compare(i, standIn.size(), standIn) == 0) {
                out += value;
                i += standIn.size();
                swapped = true;
                break;
            }
        }
        if (!swapped) out += field[i++];
    }
    return out;
}

std::string Utf8(const WideString& text) { return lfxhost::Utf8(text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool components = input.ConsumeBool();
    const UINT32 major = input.ConsumeIntegralInRange<UINT32>(0, 70000);
    const UINT32 minor = input.ConsumeIntegralInRange<UINT32>(0, 70000);
    const UINT32 number = input.ConsumeIntegral<UINT32>();
    Values values;
    for (std::string* value : {&values.apoBase, &values.componentsBase, &values.hardwareId, &values.device,
                               &values.filter}) {
        *value = input.ConsumeRandomLengthString(300);
    }
    const WideString setting = Units(input.ConsumeRandomLengthString(600));
    const WideString friendlyName = Units(input.ConsumeRandomLengthString(520));
    const WideString copyright = Units(input.ConsumeRandomLengthString(520));
    const std::string rest = input.ConsumeRemainingBytesAsString();

    // Any bytes: the stored form is a byte order mark and whole UTF-16 units that read back to the end.
    const std::string stored = lfxhost::inf::InfFileBytes(rest);
    Check(stored.size() % 2 == 0 && stored.compare(0, 2, "\xFF\xFE") == 0, "InfFileBytes gave no UTF-16");
    if (rest.find('\0') == std::string::npos && rest.find('\x1A') == std::string::npos) {
        Check(!inf_test::ReadInf(stored).endedEarly, "InfFileBytes made an end of file");
    }

    const PackageRequest request = RequestOf(values, setting, friendlyName, copyright, major, minor, number, components);
    std::string error;
    if (!lfxhost::inf::CheckOptionValues(request, "--hwid", &error) ||
        !lfxhost::inf::CheckRecordValues(request.apo, &error) || !lfxhost::inf::DriverVersionError(request.apo).empty()) {
        return 0;
    }
    values.setting = Utf8(setting);
    values.friendlyName = Utf8(friendlyName);
    values.copyright = Utf8(copyright);
    const PackageRequest standIns = RequestOf(kStandIns, Wide(kStandIns.setting), Wide(kStandIns.friendlyName),
                                              Wide(kStandIns.copyright), major, minor, number, components);
    const std::vector<std::pair<std::string, std::string>> swaps = {
        {kStandIns.apoBase, values.apoBase},
        {LowerAscii(kStandIns.apoBase), LowerAscii(values.apoBase)},
        {kStandIns.componentsBase, values.componentsBase},
        {kStandIns.hardwareId, values.hardwareId},
        {kStandIns.device, values.device},
        {kStandIns.filter, values.filter},
        {kStandIns.setting, values.setting},
        {kStandIns.friendlyName, values.friendlyName},
        {kStandIns.copyright, values.copyright},
    };

    const std::vector<InfFile> written = lfxhost::inf::BuildPackage(request);
    const std::vector<InfFile> plain = lfxhost::inf::BuildPackage(standIns);
    Check(written.size() == plain.size(), "another number of files");
    for (std::size_t f = 0; f < written.size(); ++f) {
        Check(written[f].name == Expected(plain[f].name, swaps), "a file name");
        const inf_test::InfDocument got = inf_test::ReadInf(lfxhost::inf::InfFileBytes(written[f].text));
        const inf_test::InfDocument want = inf_test::ReadInf(lfxhost::inf::InfFileBytes(plain[f].text));
        Check(!got.endedEarly && !got.badEncoding && !got.linesBeforeSection, "the file does not read whole");
        Check(got.undefinedTokens.empty(), "a %token% without a [Strings] entry");
        Check(got.sections.size() == want.sections.size(), "a section added or removed");
        for (std::size_t s = 0; s < got.sections.size(); ++s) {
            Check(got.sections[s].first == Expected(want.sections[s].first, swaps), "a section renamed");
            const std::vector<inf_test::InfLine>& gotLines = got.sections[s].second;
            const std::vector<inf_test::InfLine>& wantLines = want.sections[s].second;
            Check(gotLines.size() == wantLines.size(), "a line added, removed or merged");
            for (std::size_t l = 0; l < gotLines.size(); ++l) {
                Check(gotLines[l].hasKey == wantLines[l].hasKey, "a key gained or lost");
                Check(gotLines[l].key == Expected(wantLines[l].key, swaps), "a key changed");
                Check(gotLines[l].fields.size() == wantLines[l].fields.size(), "a field split or merged");
                for (std::size_t k = 0; k < gotLines[l].fields.size(); ++k) {
                    Check(gotLines[l].fields[k] == Expected(wantLines[l].fields[k], swaps), "a value not whole");
                }
            }
        }
    }
    return 0;
}
