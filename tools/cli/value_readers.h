// Reading the values of options: whole numbers, numbers and names from a list, each refused with
// the same words in every verb ("'0' is not a whole number from 1 to 1000"). The reasons name the
// value, not the option; the parser puts the option's name before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace lfxhost::cli {

// The `high` of a range that has none.
inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The numbers an option takes, and what they are.
struct NumberRange {
    const char* what;  // "a number of seconds", "a level in dBFS"
    double low;
    double high;  // kNoLimit for a range without a top
    // Without it the value must lie above `low`.
    bool lowIncluded = true;
};

// "'text'".
std::string Quoted(std::string_view text);

// "a, b or c" (with `conjunction` "or"), a name with a space in quotes: "5.1, '5.1 side' or 7.1".
std::string NameList(const std::vector<std::string>& names, const char* conjunction = "or");

// A whole number from `low` to `high`, the whole text and nothing else.
bool ReadWhole(std::string_view text, std::uint32_t low, std::uint32_t high, std::uint32_t* number,
               std::string* reason);

// A finite number in the range, the whole text and nothing else.
bool ReadNumber(std::string_view text, const NumberRange& range, double* number, std::string* reason);

// One of `names`, by its index; `what` names what they are ("layout"): "unknown layout '9.1'
// (expected stereo, quad, 5.1 or 7.1)".
bool ReadChoice(std::string_view text, const char* what, const std::vector<std::string>& names, std::size_t* index,
                std::string* reason);

}  // namespace lfxhost::cli
