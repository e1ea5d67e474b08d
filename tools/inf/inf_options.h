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
    std::string audioDeviceId;    // empty: the package's placeholder device
    std::string filterReference;  // empty: "Wave"
    std::string componentsPath;
    std::optional<GUID> extensionId;  // none: derived from the class id, the hardware id and the device
    std::vector<std::string> settingsFiles;
    std::string outDir;
    bool help = false;
};

// Parses the arguments after "inf". On failure returns false with a one-line reason in `error`.
bool ParseInfOptions(const std::vector<std::string>& arguments, InfOptions* options, std::string* error);

std::string InfUsageText();

// Ids go into INF lines and quoted [Strings] values as they are, so the characters that would end
// a field or a string, start a %token%, or (where the id is one path element) a backslash are
// refused, as are spaces and control characters: false with "OPTION: 'id' RULE" in `error` when
// `id` holds one of them or one of `refused`.
bool IsPlainId(const char* option, const std::string& id, std::string_view refused, const char* rule,
               std::string* error);

}  // namespace lfxhost::inf
