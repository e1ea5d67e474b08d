// The module's two registry scripts, stored in the module file as resources of type "REGISTRY".
// Script 101 gives the class key its first form and runs at registration only; script 102 is the
// registry hook of the class entry and writes the ProgIDs and the class key's final form.
#pragma once

#include "platform/platform.h"

constexpr WORD kModuleScriptId = 101;
constexpr WORD kClassScriptId = 102;

// Reads script `id` from the module file, converts it from 8-bit text with the thread's code page
// and runs it with the variables MODULE (the module's path), and APPID, CLSID and LIBID (the
// module's ids in registry form, lfx/module_identity.h).
HRESULT RunModuleRegistryScript(WORD id, bool doRegister);

// The registry hook of the ZAVOLFX class entry: script 102.
HRESULT RunClassRegistryScript(bool doRegister);
