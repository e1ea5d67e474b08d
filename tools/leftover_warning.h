// The warning about temporary files beside the output that another run made: one killed before
// it could remove its own (kill -9, a power loss), or one still writing. They are named with their
// sizes and never removed, as only their maker knows whether they are still wanted.
#pragma once

#include <string>
#include <vector>

#include "wave/output_file.h"

namespace lfxhost {

// One line naming each file and its size; empty when there are none.
std::string LeftoversWarning(const std::string& output, const std::vector<wave::LeftoverFile>& leftovers);

}  // namespace lfxhost
