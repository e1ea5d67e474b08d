// A setting that changes when the stream reaches a time, as --change-at SECONDS NAME=VALUE gives
// it to the processing run and to the measurement.
#pragma once

#include <string>
#include <vector>

#include "tools/cli/option_table.h"
#include "tools/cli/value_readers.h"
#include "tools/setting.h"

namespace lfxhost {

struct TimedChange {
    double seconds = 0;
    Setting setting;
};

// The row of --change-at, whose time must lie in `seconds`; it appends to `changes`.
cli::OptionRow ChangeAtRow(const cli::NumberRange& seconds, std::string help, std::vector<TimedChange>* changes);

}  // namespace lfxhost
