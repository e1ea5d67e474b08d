// The settings a command line gives outside what ZAVOLFX reads, one warning each, named by where
// the value came from. The values still go to the APO as they are: another APO may read them.
#pragma once

#include <string>
#include <vector>

#include "tools/module_options.h"
#include "tools/setting.h"
#include "tools/timed_change.h"

namespace lfxhost {

// `collected` is what CollectSettings made of `apo`: the settings files' values, then --set's.
std::vector<std::string> SettingRangeWarnings(const ApoOptions& apo, const std::vector<Setting>& collected,
                                              const std::vector<TimedChange>& changes);

}  // namespace lfxhost
