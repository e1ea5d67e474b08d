// The help of a verb, written from its option table: the usage lines, the description, every
// option with its values and its help in two columns (the help wrapped to the width), the epilogue.
#pragma once

#include <string>

#include "tools/cli/option_table.h"

namespace lfxhost::cli {

std::string HelpText(const VerbTable& table);

}  // namespace lfxhost::cli
