// One option parser for every verb of lfxhost. A verb describes its command line as a table: one
// row per option (its name, the names of its values, its help line and what taking it does) and
// what it does with the arguments that are not options. The parser walks the command line against
// the table, and the verb's help is written from the same table (help_text.h), so every verb reads
// --name=value, --help and -h, missing, empty and unexpected values and unknown options the same
// way, and says so in the same words.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lfxhost::cli {

// What taking an option does with its values (none for a flag, one for most, more for a few).
// On failure it returns false with the reason, without the option's name, in `reason`; the
// parser puts "--name: " before it.
using TakeFunction = std::function<bool(const std::vector<std::string_view>& values, std::string* reason)>;

struct OptionRow {
    std::string name;                 // "--period-ms"
    std::string alias;                // a short form ("-q"), or empty
    std::vector<std::string> values;  // the names of its values ({"SECONDS", "NAME=VALUE"}); none for a flag
    std::string help;                 // one text; the help wraps it
    TakeFunction take;
    // The rest of the line is not read after it, as after --help (for --version).
    bool ends = false;
};

// A verb's command line.
struct VerbTable {
    std::string verb;                // "check"; empty for the default verb
    std::vector<std::string> usage;  // the usage lines without "usage: " ("lfxhost check [options]")
    std::string description;         // the paragraphs between the usage and the options
    std::vector<OptionRow> options;
    std::string epilogue;  // the paragraphs after the options (settings, examples, exit status)
    // Takes one argument that is not an option; false with the whole message in `error`. Null for
    // a verb that takes none.
    std::function<bool(std::string_view operand, std::string* error)> operand;
};

enum class ParseResult { kRun, kHelp, kUsageError };

// Parses the arguments against the table, in order; the first error ends it (kUsageError, with
// one line in `error` that does not name the program). --help and -h give kHelp where they stand
// as options. "--" ends the options: every argument after it is an operand.
ParseResult Parse(const VerbTable& table, const std::vector<std::string_view>& arguments, std::string* error);

// argv[first] to argv[argc - 1].
std::vector<std::string_view> Arguments(int argc, const char* const* argv, int first);

// "(see lfxhost VERB --help)", which every message about the shape of the line ends with.
std::string SeeHelp(const VerbTable& table);

}  // namespace lfxhost::cli
