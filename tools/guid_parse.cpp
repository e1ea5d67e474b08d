/*
 * Turns the braced text form of a GUID into the struct by matching it against a fixed shape,
 * gathering sixteen bytes in text order and building the fields from them only once the whole text
 * has matched.
 */
#include "tools/guid_parse.h"

#include <cstdint>

namespace lfxhost {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ParseGuid(std::string_view text, GUID* guid) {
    static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kShape.size()) return false;
    unsigned char bytes[16] = {};
    int digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] != 'X') {
            if (text[i] != kShape[i]) return false;
            continue;
        }
        const int value = HexDigit(text[i]);
        if (value < 0) return false;
        // The first digit of a pair ends up as the high nibble: "A5" gives 0x0A, then 0x0A << 4 |
        // 5 = 0xA5.
        bytes[digit / 2] = static_cast<unsigned char>((bytes[digit / 2] << 4) | value);
        ++digit;
    }
    // Shifts keep the text's most-significant-first order whatever the machine's byte order.
    guid->Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
                  (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace lfxhost
