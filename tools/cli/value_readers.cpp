/*
 * Reads option values strictly: the result is written only when the whole text is accepted,
 * otherwise the output keeps its old value and the reason is filled in. The range and list helpers
 * word those reasons.
 */
#include "tools/cli/value_readers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lfxhost::cli {
namespace {

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// "from 0 to 60", "above 0, up to 60", ", 0 or more", "above 0".
std::string RangeText(const NumberRange& range) {
    const std::string low = NumberText(range.low);
    // The text brings its own leading space or comma because ReadNumber appends it straight to
    // `what`: "a number of seconds" becomes "a number of seconds, 0 or more".
    if (range.high == kNoLimit) return range.lowIncluded ? ", " + low + " or more" : " above " + low;
    const std::string high = NumberText(range.high);
    return range.lowIncluded ? " from " + low + " to " + high : " above " + low + ", up to " + high;
}

bool InRange(double value, const NumberRange& range) {
    return value <= range.high && (range.lowIncluded ? value >= range.low : value > range.low);
}

}  // namespace

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a literal put before a string.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

std::string NameList(const std::vector<std::string>& names, const char* conjunction) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The conjunction goes only before the last name. Two names give "a or b", one stands
        // alone, and an empty list gives empty text.
        if (i > 0) list += i + 1 == names.size() ? std::string(" ") + conjunction + " " : ", ";
        list += names[i].find(' ') == std::string::npos ? names[i] : Quoted(names[i]);
    }
    return list;
}

bool ReadWhole(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t* number,
               std::string* reason) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no sign for an unsigned type, so " 5", "+5" and "-5"
    // fail. "12x" stops before the end, and 4294967296 is out of range.
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < low || value > high) {
        *reason = Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *number = value;
    return true;
}

bool ReadNumber(std::string_view text, const NumberRange& range, double* number, std::string* reason) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan". Without the finite test "inf" would pass a range
    // whose top is kNoLimit.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value) ||
        !InRange(value, range)) {
        *reason = Quoted(text) + " is not " + range.what + RangeText(range);
        return false;
    }
    *number = value;
    return true;
}

bool ReadChoice(std::string_view text, const char* what, const std::vector<std::string>& names, std::size_t* index,
                std::string* reason) {
    // The match is exact, including case, and the first of two equal names wins.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == names[i]) {
            *index = i;
            return true;
        }
    }
    *reason = std::string("unknown ") + what + " " + Quoted(text) + " (expected " + NameList(names) + ")";
    return false;
}

}  // namespace lfxhost::cli
