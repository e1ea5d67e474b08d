// The options every verb that runs an APO takes alike: --apo and --clsid, which select the APO,
// --no-components, and --settings and --set, which give it settings. Each verb's option table
// takes their rows from ApoOptionRows, so each option reads, fails and is explained the same way
// in every verb.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "lfx/module_identity.h"
#include "tools/cli/option_table.h"
#include "tools/setting.h"

namespace lfxhost {

// The class id of ZAVOLFX, the APO the tool hosts unless --clsid names another.
inline constexpr CLSID kDefaultApoClsid = CLSID_ZAVOLFX;

struct ApoOptions {
    // --apo: the module to load (Windows build); empty for ZAVOLFXAPO.dll beside the program.
    std::string apoPath;
    CLSID clsid = kDefaultApoClsid;
    bool registerComponents = true;
    // --settings files in command-line order, then --set values in order: later ones win.
    std::vector<std::string> settingsFiles;
    std::vector<Setting> settings;
};

// The rows of --apo, --clsid, --no-components, --set and --settings, which fill `apo`.
std::vector<cli::OptionRow> ApoOptionRows(ApoOptions* apo);

// The row of --clsid alone, for a verb that reads a module's class but runs no APO.
cli::OptionRow ClsidRow(CLSID* clsid);

// The settings the APO gets: those of the --settings files in order, then the --set values.
// False with the message in `error` when a file cannot be read.
bool CollectSettings(const ApoOptions& apo, std::vector<Setting>* settings, std::string* error);

// The readers of the rows' values; each returns false with the reason, without the option's
// name, in `reason`.

// --apo PATH: the module to load. Only the Windows build loads a DLL; the native build hosts the
// module linked into it and refuses the option.
bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* reason);

// --clsid {CLSID}: the class id of the APO to create.
bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* reason);

// --set NAME=VALUE: appends the setting to `settings`.
bool ReadSetOption(std::string_view text, std::vector<Setting>* settings, std::string* reason);

}  // namespace lfxhost
