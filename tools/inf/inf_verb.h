// lfxhost inf --apo DLL --out DIR [options] (see inf_options.h)
// Writes the driver package's INF files for the APO in DLL (see inf_package.h) into DIR. The
// record comes from the module itself: the Windows program loads DLL; the native program uses
// the module linked into it and takes only DLL's file name.
#pragma once

namespace lfxhost::inf {

// Runs the verb on argv[0] == "inf" and what follows; returns the exit status (0, 1 or 2).
int RunInfVerb(int argc, const char* const* argv);

}  // namespace lfxhost::inf
