/*
 * Turns a NAME=VALUE string into a typed Setting and stores it in a property store. ParseSetting
 * splits and trims the text, finds the key by name, and lets the key's type decide whether the
 * value is read as a number or as UTF-8 text holding a class id. SettingRangeWarning and
 * ApplySetting then work on the parsed Setting; the warning is separate advice and does not stop a
 * value from being applied.
 */
#include "tools/setting.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "lfx/setting_table.h"
#include "tools/guid_parse.h"

namespace lfxhost {
namespace {

// The result is a view into the caller's text, valid only as long as that text is; all blanks give
// an empty view.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool ParseNumber(std::string_view text, UINT32* value) {
    int base = 10;
    // A bare "0x" is too short for this branch, stays decimal and fails at the 'x'. "0x10" gives
    // 16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed, base);
    // Parsing into 64 bits lets 4294967296 be seen as too large instead of wrapping to 0. The end
    // check refuses trailing characters, as in "12ms", and from_chars itself takes no sign.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || parsed > 0xFFFFFFFFu) {
        return false;
    }
    *value = static_cast<UINT32>(parsed);
    return true;
}

// Length of the UTF-8 sequence that `lead` starts and the bits it carries, or 0 for a byte that
// cannot start one.
int SequenceLength(unsigned char lead, char32_t* bits) {
    if (lead < 0x80) {
        *bits = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        *bits = lead & 0x1Fu;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        *bits = lead & 0x0Fu;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        *bits = lead & 0x07u;
        return 4;
    }
    return 0;
}

// Strict UTF-8 to UTF-16: overlong forms, surrogates and values above U+10FFFF are refused.
bool Utf8ToUtf16(std::string_view text, WideString* wide) {
    // Indexed by sequence length: the smallest code point that needs that many bytes. The bytes C0
    // 80 decode to 0, below 0x80, and are refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // On failure the string keeps what was decoded before the bad byte, so callers must go by the
    // result.
    wide->clear();
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const int length = SequenceLength(static_cast<unsigned char>(text[i]), &c);
        // Must come before the loop below, which would otherwise read past the end of a sequence
        // cut short.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c >= 0x10000) {
            // The 20 bits above 0x10000 split into two halves of ten: U+1F600 leaves 0xF600,
            // giving D83D and then DE00.
            wide->push_back(static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10)));
            wide->push_back(static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide->push_back(static_cast<WCHAR>(c));
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

bool ParseSetting(std::string_view text, Setting* setting, std::string* error) {
    const std::size_t equals = text.find('=');
    const std::string_view name = Trim(text.substr(0, equals));
    // Rules out a missing '=' before equals + 1 is used below. Only the first '=' splits, so later
    // ones belong to the value.
    if (equals == std::string_view::npos || name.empty()) {
        *error = "expected NAME=VALUE, got '" + std::string(text) + "'";
        return false;
    }
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr) {
        *error = "unknown setting '" + std::string(name) + "'";
        return false;
    }
    const std::string_view value = Trim(text.substr(equals + 1));
    // Filled in aside, so a failure leaves the caller's setting as it was.
    Setting parsed;
    parsed.key = key;
    if (key->type == VT_UI4 && !ParseNumber(value, &parsed.number)) {
        *error = "bad value '" + std::string(value) + "' for " + key->name +
                 ": expected a whole number from 0 to 4294967295";
        return false;
    }
    if (key->type == VT_LPWSTR && !Utf8ToUtf16(value, &parsed.text)) {
        *error = std::string("bad value for ") + key->name + ": the text is not valid UTF-8";
        return false;
    }
    // The one text setting is a class id: one that does not parse would only read as "no match".
    GUID clsid;
    if (key->type == VT_LPWSTR && !ParseGuid(value, &clsid)) {
        // The text is not repeated: it may hold control characters a terminal would act on.
        *error = std::string("bad value for ") + key->name + ": expected a class id {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
        return false;
    }
    *setting = std::move(parsed);
    return true;
}

bool DecodeSettingText(std::string_view text, WideString* wide) { return Utf8ToUtf16(text, wide); }

std::string SettingRangeWarning(const Setting& setting) {
    const SettingRow* row = setting.key != nullptr ? SettingRowOfKey(setting.key->key) : nullptr;
    if (row == nullptr || row->outside == nullptr || row->type != VT_UI4) return {};
    // The number is stored unsigned; for a signed row 4294967295 stands for -1. Widening to 64
    // bits lets both kinds be compared with the bounds.
    const std::int64_t value = row->isSigned ? std::int64_t{static_cast<std::int32_t>(setting.number)}
                                             : std::int64_t{setting.number};
    if (value >= row->low && value <= row->high) return {};
    return std::string(row->name) + "=" + std::to_string(value) + " is outside " + std::to_string(row->low) +
           " to " + std::to_string(row->high) + ", the values ZAVOLFX and its reference components read: " +
           row->outside;
}

HRESULT ApplySetting(const Setting& setting, IPropertyStore* store) {
    if (setting.key == nullptr || store == nullptr) return E_POINTER;
    // The variant only lends the setting's own storage to SetValue, which copies it, so it is
    // not cleared afterwards.
    PROPVARIANT value;
    PropVariantInit(&value);
    if (setting.key->type == VT_UI4) {
        value.vt = VT_UI4;
        value.ulVal = setting.number;
    } else {
        value.vt = VT_LPWSTR;
        // The cast is needed because pwszVal points to non-const characters.
        value.pwszVal = const_cast<WCHAR*>(setting.text.c_str());
    }
    return store->SetValue(setting.key->key, value);
}

}  // namespace lfxhost
