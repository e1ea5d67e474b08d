// The command line of `lfxhost doctor`.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/module_options.h"

namespace lfxhost::doctor {

enum class FlowScope { kRender, kCapture, kAll };

struct DoctorOptions {
    bool help = false;
    std::string endpoint;  // an id, a GUID or a name; empty for the default scope
    FlowScope flow = FlowScope::kRender;
    bool flowGiven = false;
    bool allStates = false;
    CLSID clsid = kDefaultApoClsid;
    std::string apoPath;
    bool json = false;
};

// Parses the arguments after "doctor". On failure returns false with a one-line reason in `error`.
bool ParseDoctorOptions(const std::vector<std::string>& arguments, DoctorOptions* options, std::string* error);

std::string DoctorUsageText();

}  // namespace lfxhost::doctor
