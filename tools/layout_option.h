// Options that name a speaker layout (--out-layout, --in-layout, --generate): the layouts' names
// and the row that reads one of them.
#pragma once

#include <string>
#include <vector>

#include "tools/audio_format.h"
#include "tools/cli/option_table.h"

namespace lfxhost {

// The names of `count` layouts from `layouts`, in order.
std::vector<std::string> LayoutNames(const SpeakerLayout* layouts, int count);

// The row of option `name`, which sets `*target` to one of the layouts by its name.
cli::OptionRow LayoutRow(std::string name, std::string help, const SpeakerLayout* layouts, int count,
                         const SpeakerLayout** target);

}  // namespace lfxhost
