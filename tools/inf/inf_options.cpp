#include "tools/inf/inf_options.h"

#include <utility>

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"
#include "tools/guid_parse.h"
#include "tools/inf/apo_hardware_id.h"
#include "tools/inf/effect_slot.h"

namespace lfxhost::inf {
namespace {

constexpr const char* kDescription =
    "Writes the driver package's INF files for the APO in DLL into DIR, from the module's own record:\n"
    "  <dll>.inf            the APO component INF (software component SWC\\<hwid>)\n"
    "  <dll>_extension.inf  the extension INF that adds the component and the endpoint's FX\\0 properties\n"
    "  <dll>_legacy.inf     one setup script INF, for local development installs only\n";

cli::OptionRow ExtensionIdRow(std::optional<GUID>* target) {
    return cli::Custom("--extension-id", {"ID"},
                       "the extension INF's ExtensionId; a release needs one the organisation owns (default, for "
                       "tests: derived from the class id, the component's id and --device, so every build of the "
                       "package is the same extension)",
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
    table.usage = {"lfxhost inf --apo DLL --device ID --filter REF --out DIR [options]"};
    table.description = kDescription;
    table.options = {
        cli::Text("--apo", "DLL",
                  "the APO's module (required); the Windows program reads its record from DLL, the native program "
                  "from the module linked into it and takes only DLL's file name",
                  &options->apoPath),
        cli::Text("--out", "DIR", "the folder the INF files are written into (required)", &options->outDir),
        ClsidRow(&options->clsid),
        cli::Text("--hwid", "ID", "the software component's id, for tests (default: the module's base name)",
                  &options->hardwareId),
        cli::Text("--release-hwid", "ID",
                  "the component's hardware id for a release, of the form "
                  "SWC\\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]] (vvvv: assigned by Microsoft)",
                  &options->releaseHardwareId),
        cli::Text("--device", "ID",
                  "required: the hardware id of the audio device the effect extends, as Device Manager shows it "
                  "(Properties, Details, Hardware Ids)",
                  &options->audioDeviceId),
        cli::Text("--filter", "REF",
                  "required: the reference string of the device's topology filter that has the endpoint: the last "
                  "part of its interface path (docs/installing.md)",
                  &options->filterReference),
        cli::Text("--slot", "lfx",
                  "the endpoint effect slot that names the APO: lfx, the default and only one an LFX APO works in; "
                  "reportedly ignored where the driver sets stream, mode or endpoint effects (docs/installing.md)",
                  &options->slot),
        cli::Text("--components", "DLL", "also register the six effect component classes of DLL",
                  &options->componentsPath),
        ExtensionIdRow(&options->extensionId),
        cli::TextList("--settings", "FILE", "initial endpoint settings, in lfxhost's settings format (repeatable)",
                      &options->settingsFiles),
    };
    table.epilogue = "exit status: 0 when the files were written, 1 when the run fails, 2 for a usage error\n";
    return table;
}

// The rules over the whole line: the options the package needs, and the ids only one of which may
// be given. What each value may hold is checked with the derived ones (inf_strings.h).
bool Complete(const InfOptions& options, std::string* error) {
    if (options.apoPath.empty()) {
        *error = "--apo DLL is required";
        return false;
    }
    if (options.outDir.empty()) {
        *error = "--out DIR is required";
        return false;
    }
    // A package for no device, or for a filter the device lacks, would install without an error
    // and change nothing: there is no default that could be right.
    if (options.audioDeviceId.empty()) {
        *error = "--device ID is required: the hardware id of the audio device to extend (Device Manager, the "
                 "device's Properties, Details, Hardware Ids)";
        return false;
    }
    if (options.filterReference.empty()) {
        *error = "--filter REF is required: the reference string of the device's topology filter that has the "
                 "endpoint (see docs/installing.md)";
        return false;
    }
    if (!options.releaseHardwareId.empty()) {
        std::string componentId;
        if (!options.hardwareId.empty()) {
            *error = "--release-hwid and --hwid name the same id: give one of them";
            return false;
        }
        if (!ParseReleaseHardwareId(options.releaseHardwareId, &componentId, error)) {
            *error = "--release-hwid: " + *error;
            return false;
        }
    }
    if (!options.slot.empty() && FindEffectSlot(options.slot) == nullptr) {
        *error = "--slot: '" + options.slot + "' is not a slot an LFX APO works in; the slots are: " +
                 EffectSlotNames() + " (docs/installing.md, \"Which endpoint slot\")";
        return false;
    }
    return true;
}

}  // namespace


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
