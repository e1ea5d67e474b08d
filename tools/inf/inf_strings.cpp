#include "tools/inf/inf_strings.h"

#include <cstdio>

namespace lfxhost::inf {
namespace {

// What a place in an INF file takes. Ids are printable ASCII without spaces or commas: the
// characters IRP_MN_QUERY_ID allows in a device's ids (irp-mn-query-id.md), and each hardware id
// has fewer than MAX_DEVICE_ID_LEN (200) characters. A reference string has no path separator
// (IoRegisterDeviceInterface) and no documented limit since Windows 2000, so it gets the ids' 200.
// Unquoted values also lose what the INF syntax gives a meaning to (general-syntax-rules-for-inf-
// files.md): , separates fields, ; starts a comment, " a string, % a token, = a key, [ ] a
// section, and a final \ continues the line. Quoted texts keep all of it but the control
// characters: the writer doubles " (and % on AddReg lines); a % in a [Strings] value is refused,
// since setup does not say whether %% there stays doubled (Wine keeps it so). A quoted text has at
// most 511 characters: Windows takes 4095 in a string since Vista, but took 511 before
// (inf-strings-section.md), and Wine's setupapi still cuts a field there; 511 reads whole in all.
struct ValueRule {
    InfValueKind kind;
    const char* what;
    std::size_t most;  // UTF-16 units, as setup counts them
    bool asciiOnly;
    bool spaces;          // may hold spaces
    bool finalBackslash;  // may end in a backslash
    bool empty;           // may be empty
    const char* refused;  // printable characters it cannot hold
    const char* limit;    // where its length limit comes from
};

const ValueRule kRules[] = {
    {InfValueKind::kComponentId, "a software component id", 195, true, false, false, false, ",;\"%=[]\\/",
     "SWC\\<id> is a hardware id, of fewer than 200 characters"},
    {InfValueKind::kDeviceId, "a hardware id", 199, true, false, false, false, ",;\"%=[]", "fewer than 200 characters"},
    {InfValueKind::kReferenceString, "a reference string", 200, true, false, false, false, ",;\"%=[]\\/",
     "as many as a hardware id"},
    {InfValueKind::kFileName, "a file name in an INF", 255, false, false, false, false, ",;\"%=[]\\/:*?<>|",
     "the longest name a folder entry can have"},
    {InfValueKind::kStringsText, "a text in [Strings]", 511, false, true, true, true, "%",
     "the longest string every setup reads whole"},
    {InfValueKind::kValueText, "a registry text", 511, false, true, true, true, "",
     "the longest string every setup reads whole"},
};

const ValueRule& RuleOf(InfValueKind kind) {
    for (const ValueRule& rule : kRules) {
        if (rule.kind == kind) return rule;
    }
    return kRules[0];
}

std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string Byte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// U+FDD0 to U+FDEF and the last two of every plane are reserved as noncharacters.
bool IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// C0, DEL and C1 controls, and the two Unicode line breaks.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Why a character cannot stand in a place of `rule`, or empty.
std::string Refusal(char32_t c, const ValueRule& rule) {
    if (IsControl(c)) return "a control character (" + CodePoint(c) + ")";
    if (IsNoncharacter(c)) return "a noncharacter (" + CodePoint(c) + ")";
    if (c == ' ' && !rule.spaces) return "a space";
    if (c > 0x7E && rule.asciiOnly) return "a character outside printable ASCII (" + CodePoint(c) + ")";
    for (const char* r = rule.refused; *r != 0; ++r) {
        if (c == static_cast<unsigned char>(*r)) return std::string("'") + *r + "'";
    }
    return "";
}

// What `rule` allows, for messages.
std::string Allowed(const ValueRule& rule) {
    std::string text = rule.asciiOnly ? "printable ASCII" : "printable characters";
    if (!rule.spaces) text += ", no spaces";
    if (*rule.refused != 0) {
        text += ", none of";
        for (const char* r = rule.refused; *r != 0; ++r) text += std::string(" ") + *r;
    }
    return text;
}

bool CheckCharacters(std::string_view name, const std::u32string& characters, InfValueKind kind, std::string* error) {
    const ValueRule& rule = RuleOf(kind);
    const auto fail = [&](const std::string& reason) {
        *error = std::string(name) + ": " + reason;
        return false;
    };
    if (characters.empty()) return rule.empty || fail("empty, where " + std::string(rule.what) + " is needed");
    std::size_t units = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string refusal = Refusal(characters[i], rule);
        if (!refusal.empty()) {
            return fail(refusal + " at character " + std::to_string(i + 1) + ", which " + rule.what +
                        " cannot hold (" + Allowed(rule) + ")");
        }
        units += characters[i] >= 0x10000 ? 2 : 1;
    }
    if (!rule.finalBackslash && characters.back() == '\\') {
        return fail("a final \\, which would continue the INF line onto the next");
    }
    if (units > rule.most) {
        return fail(std::to_string(units) + " characters, where " + rule.what + " may have " +
                    std::to_string(rule.most) + " (" + rule.limit + ")");
    }
    return true;
}

// What a byte starts in UTF-8: how many bytes, the bits it carries, the smallest value a sequence
// of that length may have (anything less is an overlong form); or, with length 0, why it starts
// nothing. C0 and C1 can only start overlong forms; F5 to FF would start values above U+10FFFF.
struct LeadByte {
    unsigned char first;
    unsigned char last;
    std::size_t length;
    char32_t bits;
    char32_t smallest;
    const char* problem;
};

const LeadByte kLeadBytes[] = {
    {0x00, 0x7F, 1, 0x7F, 0, nullptr},
    {0x80, 0xBF, 0, 0, 0, "a continuation byte without a lead byte"},
    {0xC0, 0xC1, 0, 0, 0, "an overlong form"},
    {0xC2, 0xDF, 2, 0x1F, 0x80, nullptr},
    {0xE0, 0xEF, 3, 0x0F, 0x800, nullptr},
    {0xF0, 0xF4, 4, 0x07, 0x10000, nullptr},
    {0xF5, 0xFF, 0, 0, 0, "a byte that starts no character"},
};

}  // namespace

bool DecodeUtf8(std::string_view text, std::u32string* characters, std::string* problem) {
    characters->clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::string at = " at byte " + std::to_string(i + 1);
        const LeadByte* kind = nullptr;
        for (const LeadByte& candidate : kLeadBytes) {
            if (lead >= candidate.first && lead <= candidate.last) kind = &candidate;
        }
        if (kind == nullptr || kind->length == 0) {
            *problem = std::string(kind == nullptr ? "a byte that starts no character" : kind->problem) + " (" +
                       Byte(lead) + ")" + at;
            return false;
        }
        const std::size_t length = kind->length;
        char32_t c = lead & kind->bits;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                *problem = "a truncated sequence" + at;
                return false;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        if (c < kind->smallest) {
            *problem = "an overlong form of " + CodePoint(c) + at;
            return false;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            *problem = "a surrogate (" + CodePoint(c) + ")" + at;
            return false;
        }
        if (c > 0x10FFFF) {
            *problem = "a value above U+10FFFF" + at;
            return false;
        }
        if (IsNoncharacter(c)) {
            *problem = "a noncharacter (" + CodePoint(c) + ")" + at;
            return false;
        }
        characters->push_back(c);
        i += length;
    }
    return true;
}

bool CheckInfValue(std::string_view name, std::string_view value, InfValueKind kind, std::string* error) {
    std::u32string characters;
    std::string problem;
    if (!DecodeUtf8(value, &characters, &problem)) {
        *error = std::string(name) + ": not valid UTF-8: " + problem;
        return false;
    }
    return CheckCharacters(name, characters, kind, error);
}

bool CheckInfText(std::string_view name, const WideString& value, InfValueKind kind, std::string* error) {
    std::u32string characters;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char32_t unit = value[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool pairs = high && i + 1 < value.size() && value[i + 1] >= 0xDC00 && value[i + 1] <= 0xDFFF;
        if ((unit >= 0xD800 && unit <= 0xDFFF) && !pairs) {
            *error = std::string(name) + ": an unpaired surrogate (" + CodePoint(unit) + ") at character " +
                     std::to_string(characters.size() + 1);
            return false;
        }
        characters.push_back(pairs ? 0x10000 + ((unit - 0xD800) << 10) + (value[++i] - 0xDC00) : unit);
    }
    return CheckCharacters(name, characters, kind, error);
}

bool CheckOptionValues(const PackageRequest& request, std::string_view hardwareIdSource, std::string* error) {
    if (!CheckInfValue("--apo", request.apoFile, InfValueKind::kFileName, error) ||
        (!request.componentsFile.empty() &&
         !CheckInfValue("--components", request.componentsFile, InfValueKind::kFileName, error)) ||
        !CheckInfValue(hardwareIdSource, request.hardwareId, InfValueKind::kComponentId, error) ||
        !CheckInfValue("--device", request.audioDeviceId, InfValueKind::kDeviceId, error) ||
        !CheckInfValue("--filter", request.filterReference, InfValueKind::kReferenceString, error)) {
        return false;
    }
    for (const std::string& file : PackageFileNames(request)) {
        if (!CheckInfValue("--apo (the INF and catalog names are made from it)", file, InfValueKind::kFileName,
                           error)) {
            return false;
        }
    }
    for (const Setting& setting : request.settings) {
        if (setting.key->type == VT_UI4) continue;
        if (!CheckInfText("--settings: " + std::string(setting.key->name), setting.text, InfValueKind::kValueText,
                          error)) {
            return false;
        }
    }
    return true;
}

bool CheckRecordValues(const ApoRecord& record, std::string* error) {
    // The descriptions made from the friendly name add a short fixed text to it; a record's texts
    // have at most 255 characters, so they stay far within the limit.
    return CheckInfText("the module's FriendlyName", record.friendlyName, InfValueKind::kStringsText, error) &&
           CheckInfText("the module's Copyright", record.copyright, InfValueKind::kStringsText, error);
}

}  // namespace lfxhost::inf
