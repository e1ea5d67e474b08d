// The values of --apo and --clsid, the options by which every verb that runs an APO selects it.
// The verbs' parsers take the option's value and hand it here, so each option reads and fails the
// same way in every verb.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lfxhost {

// --apo PATH: the module to load. Only the Windows build loads a DLL; the native build hosts the
// module linked into it and refuses the option. False with the message in `error`.
bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* error);

// --clsid {CLSID}: the class id of the APO to create. False with the message in `error`.
bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* error);

}  // namespace lfxhost
