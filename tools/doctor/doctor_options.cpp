/*
 * Turns the arguments after the verb into a DoctorOptions. One option table serves both parsing
 * and help, so the usage text is built from the same rows the parser accepts. The rows write
 * straight into the caller's struct, which is reset to its defaults before each parse.
 */
#include "tools/doctor/doctor_options.h"

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"

namespace lfxhost::doctor {
namespace {

constexpr const char* kDescription =
    "Says why the APO is or is not applied on the system's audio endpoints, from the endpoints' effect stores,\n"
    "the class's registration and a load of its module. It only reads: every fix is a sentence or a command\n"
    "for you to run. By default it looks at every active render endpoint, and at any endpoint in another\n"
    "state whose effect store names the class. Windows build only.\n";

constexpr const char* kEpilogue =
    "Each endpoint gets a verdict (applied, applied-unconfirmed, not-applied, unknown), its effect slots and\n"
    "one line per diagnosis: PASS, WARN, FAIL, INFO or SKIP, its id, the evidence and the fix.\n"
    "exit status: 0 when the effect is applied, as far as the doctor can tell, on every endpoint in scope\n"
    "that names the class (and one does); 1 when a diagnosis fails on one, when one is unknown, when no\n"
    "endpoint names the class, and in the native build, which cannot read a system's endpoints; 2 for a\n"
    "usage error\n";

// The rows hold pointers into `options` and the --flow callback captures it, so the struct must
// stay alive for as long as the table is used.
cli::VerbTable DoctorTable(DoctorOptions* options) {
    cli::VerbTable table;
    table.verb = "doctor";
    table.usage = {"lfxhost doctor [options]"};
    table.description = kDescription;
    table.options = {
        cli::Text("--endpoint", "ID|GUID|NAME",
                  "only this endpoint, by its id, its GUID or its name, in any state (of any flow without --flow)",
                  &options->endpoint),
        cli::Choice("--flow", "FLOW", "render, capture or all (default render)", "flow", {"render", "capture", "all"},
                    [options](std::size_t index) {
                        // The index is the position in the choice list above, so that list and
                        // FlowScope must keep the same order: "capture" is index 1, which is
                        // kCapture.
                        options->flow = static_cast<FlowScope>(index);
                        // Tells an explicit "--flow render" from the default, which has the same
                        // value in `flow`.
                        options->flowGiven = true;
                    }),
        cli::Flag("--all-states", "every endpoint of the flow, whatever its state", &options->allStates),
        ClsidRow(&options->clsid),
        cli::Text("--apo", "DLL",
                  "the APO's module: loaded when the class is not registered, and compared with the registered file "
                  "when it is",
                  &options->apoPath),
        cli::Flag("--json", "print the report as one JSON object", &options->json),
    };
    table.epilogue = kEpilogue;
    return table;
}

}  // namespace

bool ParseDoctorOptions(const std::vector<std::string>& arguments, DoctorOptions* options, std::string* error) {
    *options = DoctorOptions();
    // The views borrow the strings in `arguments`, which outlives the parse.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    switch (cli::Parse(DoctorTable(options), views, error)) {
        case cli::ParseResult::kUsageError: return false;
        // Help counts as success, so the caller has to test `help` before it acts on the other
        // options.
        case cli::ParseResult::kHelp: options->help = true; return true;
        case cli::ParseResult::kRun: break;
    }
    return true;
}

std::string DoctorUsageText() {
    // The table needs a struct to point at even when nothing is parsed into it.
    DoctorOptions unused;
    return cli::HelpText(DoctorTable(&unused));
}

}  // namespace lfxhost::doctor
