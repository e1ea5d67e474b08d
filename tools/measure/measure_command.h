// `lfxhost measure`: the verb's entry from main, with the arguments after "measure". It is part
// of the program rather than of the measure library, since it loads the module.
#pragma once

namespace lfxhost::measure {

// Returns the process's exit status: 0 on success, 1 when a run fails, 2 for a usage error.
int RunMeasureCommand(int argc, const char* const* argv);

}  // namespace lfxhost::measure
