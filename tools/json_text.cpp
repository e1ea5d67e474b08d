#include "tools/json_text.h"

#include <cmath>
#include <cstdio>

namespace lfxhost {

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string WithoutMinusZero(std::string text) {
    const std::size_t minus = text.find('-');
    if (minus == std::string::npos || text.find_first_of("123456789") != std::string::npos) return text;
    if (minus == 0) return text.substr(1);
    text[minus] = ' ';
    return text;
}

std::string JsonNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return WithoutMinusZero(text);
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + JsonString(items[i]);
    return text + "]";
}

}  // namespace lfxhost
