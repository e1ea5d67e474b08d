// A child run of this program for the checks that run a module's code beyond creating it: a module
// that crashes there cannot take the doctor down with it.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>

namespace lfxhost::doctor {

// This program's own file.
std::filesystem::path ThisProgram();

// A folder of its own below the temporary folder for one child run (the last child may not yet
// have let go of its files); removed again by the caller.
std::filesystem::path ChildFolder();

// Runs `command` with its standard output and error going to `outputFile`, waits for it and
// returns its exit code (-1 when it cannot start) and what it wrote in `output`.
int RunChild(const std::wstring& command, const std::filesystem::path& outputFile, std::string* output);

}  // namespace lfxhost::doctor

#endif
