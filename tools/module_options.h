// The values of the options every verb that runs an APO takes alike: --apo and --clsid, which
// select the APO, and --set, which gives it a setting. The verbs' parsers take the option's value
// and hand it here, so each option reads and fails the same way in every verb.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tools/setting.h"

namespace lfxhost {

// --apo PATH: the module to load. Only the Windows build loads a DLL; the native build hosts the
// module linked into it and refuses the option. False with the message in `error`.
bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* error);

// --clsid {CLSID}: the class id of the APO to create. False with the message in `error`.
bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* error);

// --set NAME=VALUE: appends the setting to `settings`. False with the message in `error`.
bool ReadSetOption(std::string_view text, std::vector<Setting>* settings, std::string* error);

}  // namespace lfxhost
