// `lfxhost check`: the verb's entry, called by main with the whole command line.
#pragma once

namespace lfxhost::check {

// argv[1] is "check". Returns the exit status.
int RunCheckCommand(int argc, const char* const* argv);

}  // namespace lfxhost::check
