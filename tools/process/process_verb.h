// The default verb's entries, called by main once the command line is parsed and the interrupt
// handlers are in place. Each returns the exit status.
#pragma once

#include "tools/process/process_options.h"

namespace lfxhost::process {

// --generate LAYOUT SECONDS PATH: the test signal.
int Generate(const Options& options);

// INPUT OUTPUT: the APO's run over the file, then the summary.
int Process(const Options& options);

}  // namespace lfxhost::process
