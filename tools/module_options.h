// The options every verb that runs an APO takes alike: --apo and --clsid, which select the APO,
// --no-components, and --settings and --set, which give it settings. The verbs' parsers take the
// option's value and hand it here, so each option reads and fails the same way in every verb.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "lfx/module_identity.h"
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

// Whether `option` is one of the ApoOptions that take a value: --apo, --clsid, --settings, --set.
bool IsApoValueOption(std::string_view option);

// Reads the value of one of those options into `apo`. False with the message in `error`.
bool ReadApoValueOption(std::string_view option, std::string_view value, ApoOptions* apo, std::string* error);

// The settings the APO gets: those of the --settings files in order, then the --set values.
// False with the message in `error` when a file cannot be read.
bool CollectSettings(const ApoOptions& apo, std::vector<Setting>* settings, std::string* error);

// --apo PATH: the module to load. Only the Windows build loads a DLL; the native build hosts the
// module linked into it and refuses the option. False with the message in `error`.
bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* error);

// --clsid {CLSID}: the class id of the APO to create. False with the message in `error`.
bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* error);

// --set NAME=VALUE: appends the setting to `settings`. False with the message in `error`.
bool ReadSetOption(std::string_view text, std::vector<Setting>* settings, std::string* error);

}  // namespace lfxhost
