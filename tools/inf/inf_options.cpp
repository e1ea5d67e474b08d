#include "tools/inf/inf_options.h"

#include <utility>

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"
#include "tools/guid_parse.h"

namespace lfxhost::inf {
namespace {

// Setup takes device and hardware ids of at most this many characters.
constexpr std::size_t kMaxDeviceIdLength = 200;

constexpr const char* kDescription =
    "Writes the driver package's INF files for the APO in DLL into DIR, from the module's own record:\n"
    "  <dll>.inf            the APO component INF (software component SWC\\<hwid>)\n"
    "  <dll>_extension.inf  the extension INF that adds the component and the endpoint's FX\\0 properties\n"
    "  <dll>_legacy.inf     one INF for systems before Windows 11 22H2\n";

bool IsShortEnough(const char* option, const std::string& id, std::size_t most, const char* what, std::string* error) {
    if (id.size() <= most) return true;
    *error = std::string(option) + ": " + std::to_string(id.size()) + " characters, where " + what + " may have " +
             std::to_string(kMaxDeviceIdLength) + " in all";
    return false;
}

cli::OptionRow ExtensionIdRow(std::optional<GUID>* target) {
    return cli::Custom("--extension-id", {"ID"},
                       "the extension INF's ExtensionId (default: derived from the class id, --hwid and --device, "
                       "so every build of the package is the same extension)",
                       [target](const std::vector<std::string_view>& values, std::string* reason) {
                           GUID id{};
                           if (!ParseGuid(values[0], &id)) {
                               *reason = cli::Quoted(values[0]) +
                                         " is not a GUID of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
                               return false;
                           }
                           *target = id;
                           return true;
                       });
}

cli::VerbTable InfTable(InfOptions* options) {
    cli::VerbTable table;
    table.verb = "inf";
    table.usage = {"lfxhost inf --apo DLL --out DIR [options]"};
    table.description = kDescription;
    table.options = {
        cli::Text("--apo", "DLL",
                  "the APO's module (required); the Windows program reads its record from DLL, the native program "
                  "from the module linked into it and takes only DLL's file name",
                  &options->apoPath),
        cli::Text("--out", "DIR", "the folder the INF files are written into (required)", &options->outDir),
        ClsidRow(&options->clsid),
        cli::Text("--hwid", "ID", "the software component's id (default: the module's base name)",
                  &options->hardwareId),
        cli::Text("--device", "ID",
                  "the hardware id of the audio device the effect extends (default: a placeholder, "
                  "ROOT\\ZAVO_AUDIO_DEVICE)",
                  &options->audioDeviceId),
        cli::Text("--filter", "REF", "the reference string of the device's filter with the endpoint (default: Wave)",
                  &options->filterReference),
        cli::Text("--components", "DLL", "also register the six effect component classes of DLL",
                  &options->componentsPath),
        ExtensionIdRow(&options->extensionId),
        cli::TextList("--settings", "FILE", "initial endpoint settings, in lfxhost's settings format (repeatable)",
                      &options->settingsFiles),
    };
    table.epilogue = "exit status: 0 when the files were written, 1 when the run fails, 2 for a usage error\n";
    return table;
}

// The rules over the whole line: the options the package needs, and ids that INF lines and setup
// can hold.
bool Complete(const InfOptions& options, std::string* error) {
    if (options.apoPath.empty()) {
        *error = "--apo DLL is required";
        return false;
    }
    if (options.outDir.empty()) {
        *error = "--out DIR is required";
        return false;
    }
    return IsShortEnough("--hwid", options.hardwareId, kMaxDeviceIdLength - 4, "SWC\\<hwid>", error) &&
           IsShortEnough("--device", options.audioDeviceId, kMaxDeviceIdLength, "a hardware id", error) &&
           IsPlainId("--hwid", options.hardwareId, ",;\"%\\", "may not contain , ; \" % \\ or spaces", error) &&
           IsPlainId("--device", options.audioDeviceId, ",;\"%", "may not contain , ; \" % or spaces", error) &&
           IsPlainId("--filter", options.filterReference, ",;\"%\\", "may not contain , ; \" % \\ or spaces", error);
}

}  // namespace

bool IsPlainId(const char* option, const std::string& id, std::string_view refused, const char* rule,
               std::string* error) {
    for (const char c : id) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || refused.find(c) != std::string_view::npos) {
            *error = std::string(option) + ": '" + id + "' " + rule;
            return false;
        }
    }
    return true;
}

bool ParseInfOptions(const std::vector<std::string>& arguments, InfOptions* options, std::string* error) {
    *options = InfOptions();
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    switch (cli::Parse(InfTable(options), views, error)) {
        case cli::ParseResult::kUsageError:
            return false;
        case cli::ParseResult::kHelp:
            options->help = true;
            return true;
        case cli::ParseResult::kRun:
            break;
    }
    return Complete(*options, error);
}

std::string InfUsageText() {
    InfOptions unused;
    return cli::HelpText(InfTable(&unused));
}

}  // namespace lfxhost::inf
