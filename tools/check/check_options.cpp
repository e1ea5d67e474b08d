/*
 * Turns the arguments of `lfxhost check` into CheckOptions and prints the help from the same
 * option table. CheckTable ties its options to the CheckOptions object it is given, so parsing
 * fills that object directly. ParseCheckOptions handles a leading --child itself and leaves the
 * remaining arguments to cli::Parse.
 */
#include "tools/check/check_options.h"

#include <string>
#include <utility>

#include "tools/check/check.h"
#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"

namespace lfxhost::check {
namespace {

// The limits are repeated by hand in the help texts of CheckTable; change both together.
constexpr cli::NumberRange kSecondsRange = {"a number of seconds", 0.0, 86400.0};
constexpr cli::NumberRange kCallTimeoutRange = {"a number of seconds", 0.01, 3600.0};

constexpr const char* kDescription =
    "Checks that an LFX APO module keeps the engine's contract, without installing it: one line per\n"
    "check, PASS, WARN or FAIL with the reason (SKIP when a check does not apply to the module or to\n"
    "this build), then a summary line. The objects the checks create are initialized with a\n"
    "system-effects store that holds the --settings and --set values.\n";

// Keeps the order of Checks(), because the --only callback uses a position in this list as an
// index into that table.
std::vector<std::string> CheckNames() {
    std::vector<std::string> names;
    for (int i = 0; i < CheckCount(); ++i) names.emplace_back(Checks()[i].name);
    return names;
}

// The rows hold pointers into `options`, so it must outlive the table.
cli::VerbTable CheckTable(CheckOptions* options) {
    cli::VerbTable table;
    table.verb = "check";
    table.usage = {"lfxhost check [options]"};
    table.description = kDescription;
    table.options = ApoOptionRows(&options->apo);
    std::vector<std::string> names = CheckNames();
    // Built before `names` is moved into the --only row; within that one call the move could come
    // first and leave the list empty.
    std::string onlyHelp = "run only this check (repeatable): " + cli::NameList(names, "and");
    table.options.push_back(cli::Flag("--json", "print the results as JSON", &options->json));
    table.options.push_back(cli::Number("--seconds", "N", "how long the soak check runs, 0 to 86400 (default 2)",
                                        &options->seconds, kSecondsRange));
    table.options.push_back(cli::Number("--call-timeout", "SECONDS",
                                        "the time limit of one call into the module, 0.01 to 3600 (default 5)",
                                        &options->callTimeout, kCallTimeoutRange));
    table.options.push_back(cli::Choice("--only", "NAME", std::move(onlyHelp), "check", std::move(names),
                                        [options](std::size_t i) { options->only.emplace_back(Checks()[i].name); }));
    table.epilogue = "exit status: 0 when no check failed, 1 when one failed, 2 for a usage error\n";
    return table;
}

}  // namespace

bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions* options, std::string* error) {
    *options = CheckOptions();
    int first = 2;
    // Needs argc > 3 so that argv[3], the group's name, exists. In `lfxhost check --child com
    // --json` normal parsing then begins at index 4, with --json.
    if (argc > 3 && std::string(argv[2]) == "--child") {
        bool known = false;
        for (int i = 0; i < CheckCount(); ++i) known = known || Checks()[i].name == std::string(argv[3]);
        if (!known) {
            *error = std::string("--child: unknown check '") + argv[3] + "'";
            return false;
        }
        options->childGroup = argv[3];
        first = 4;
    }
    const cli::ParseResult result = cli::Parse(CheckTable(options), cli::Arguments(argc, argv, first), error);
    // A request for help counts as success, so the caller has to test `help` before it uses the
    // other fields.
    options->help = result == cli::ParseResult::kHelp;
    return result != cli::ParseResult::kUsageError;
}

std::string CheckUsageText() {
    // The table needs an object to point at, though building the help text parses nothing into it.
    CheckOptions unused;
    return cli::HelpText(CheckTable(&unused));
}

}  // namespace lfxhost::check
