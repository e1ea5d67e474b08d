// The command line of `lfxhost inf`, and the rule for the ids it writes into INF lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tools/module_options.h"

namespace lfxhost::inf {

struct InfOptions {
    std::string apoPath;
    CLSID clsid = kDefaultApoClsid;
    std::string hardwareId;
    std::string releaseHardwareId;  // SWC\VEN_vvvv&AID_aaaa[...]; instead of hardwareId
    std::string audioDeviceId;      // required
    std::string filterReference;    // required
    std::string slot;               // empty: lfx, the only slot an LFX APO works in
    std::string componentsPath;
    std::optional<GUID> extensionId;  // none: derived from the class id, the hardware id and the device
    std::vector<std::string> settingsFiles;
    std::string outDir;
    bool help = false;
};

// Parses the arguments after "inf". On failure returns false with a one-line reason in `error`.
bool ParseInfOptions(const std::vector<std::string>& arguments, InfOptions* options, std::string* error);

std::string InfUsageText();


}  // namespace lfxhost::inf
