/*
 * Turns the shared APO options of the command line into an ApoOptions. Each row ties an option to
 * a field or to one of the Read functions, which store the value or give a reason for refusing it.
 * Once the options are read, CollectSettings joins the settings files and the single settings into
 * one list.
 */
#include "tools/module_options.h"

#include <utility>

#include "tools/audio_format.h"
#include "tools/cli/option_rows.h"
#include "tools/guid_parse.h"
#include "tools/settings_file.h"

namespace lfxhost {

using Values = std::vector<std::string_view>;

bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* reason) {
#ifdef _WIN32
    (void)reason;
    *apoPath = path;
    // The path is stored as given; whether a module exists there is not checked here.
    return true;
#else
    (void)path;
    (void)apoPath;
    *reason = "this build hosts the module linked into it; loading a DLL needs the Windows build";
    return false;
#endif
}

bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* reason) {
    if (ParseGuid(text, clsid)) return true;
    *reason = cli::Quoted(text) + " is not a class id of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    return false;
}

bool ReadSetOption(std::string_view text, std::vector<Setting>* settings, std::string* reason) {
    Setting setting;
    // The list is extended only after a successful parse, so a refused value leaves it unchanged.
    if (!ParseSetting(text, &setting, reason)) return false;
    settings->push_back(std::move(setting));
    return true;
}

// The row keeps the bare pointer, so `clsid` must stay valid for as long as the row is used.
cli::OptionRow ClsidRow(CLSID* clsid) {
    return cli::Custom("--clsid", {"{CLSID}"}, "the APO's class id (default " + GuidText(kDefaultApoClsid) + ")",
                       [clsid](const Values& values, std::string* reason) {
                           return ReadClsidOption(values[0], clsid, reason);
                       });
}

// The rows point into `apo`, which must neither move nor be destroyed while they are in use.
std::vector<cli::OptionRow> ApoOptionRows(ApoOptions* apo) {
    return {
        cli::Custom("--apo", {"DLL"},
                    "the APO module to load (Windows build; default ZAVOLFXAPO.dll beside the program; the native "
                    "build hosts the module linked into it)",
                    [apo](const Values& values, std::string* reason) {
                        return ReadApoOption(values[0], &apo->apoPath, reason);
                    }),
        ClsidRow(&apo->clsid),
        cli::Flag("--no-components", "do not register the reference effect components", &apo->registerComponents,
                  false),
        cli::Custom("--set", {"NAME=VALUE"}, "a setting in the system-effects property store (repeatable)",
                    [apo](const Values& values, std::string* reason) {
                        return ReadSetOption(values[0], &apo->settings, reason);
                    }),
        cli::TextList("--settings", "FILE",
                      "settings from FILE: one NAME=VALUE a line, # starts a comment line (repeatable; --set values "
                      "override them)",
                      &apo->settingsFiles),
    };
}

// Appends to `settings` without clearing it or removing duplicates. With X=1 in a file and --set
// X=2, the list holds X=1 and then X=2, whichever option came first on the command line. After a
// failure it may already hold the settings of earlier files.
bool CollectSettings(const ApoOptions& apo, std::vector<Setting>* settings, std::string* error) {
    for (const std::string& file : apo.settingsFiles) {
        if (!ReadSettingsFile(file, settings, error)) return false;
    }
    settings->insert(settings->end(), apo.settings.begin(), apo.settings.end());
    return true;
}

}  // namespace lfxhost
