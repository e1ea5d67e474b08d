// Rows of the option table (option_table.h) for the common kinds of value, so that a verb's table
// is one line per option and each kind is read and refused alike in every verb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/cli/option_table.h"
#include "tools/cli/value_readers.h"

namespace lfxhost::cli {

// An option without a value that sets `*target` to `value`.
OptionRow Flag(std::string name, std::string help, bool* target, bool value = true);

// An option without a value after which the rest of the line is not read, as after --help.
OptionRow FinalFlag(std::string name, std::string help, std::function<void()> take);

// Any text, stored in `*target` (a later one replaces an earlier one).
OptionRow Text(std::string name, std::string value, std::string help, std::string* target);

// Any text, appended to `*target` (a repeatable option).
OptionRow TextList(std::string name, std::string value, std::string help, std::vector<std::string>* target);

// A whole number from `low` to `high`.
OptionRow Whole(std::string name, std::string value, std::string help, std::uint32_t* target, std::uint32_t low,
                std::uint32_t high);

// A finite number in `range`.
OptionRow Number(std::string name, std::string value, std::string help, double* target, NumberRange range);

// One of `names` (`what` says what they are: "layout"); `take` gets its index.
OptionRow Choice(std::string name, std::string value, std::string help, const char* what,
                 std::vector<std::string> names, std::function<void(std::size_t index)> take);

// A row whose values `take` reads itself.
OptionRow Custom(std::string name, std::vector<std::string> values, std::string help, TakeFunction take);

// The row with a short form ("-q").
OptionRow WithAlias(std::string alias, OptionRow row);

}  // namespace lfxhost::cli
