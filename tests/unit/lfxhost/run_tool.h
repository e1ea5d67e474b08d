// Runs the built lfxhost program as a subprocess, the way a user runs it.
#pragma once

#include <string>
#include <vector>

#include "tool_test_files.h"

namespace tooltest {

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The program's path as this test program must name it (drive Z: under Wine).
std::string ProgramPath();

// `text` in double quotes, for a shell command line. (Built by appending: GCC 12 at -O3 warns
// falsely about a literal added to a string.)
std::string Quoted(const std::string& text);

// A path the build gave, as the program under test takes it: under Wine a Unix path is on drive Z:.
std::string WindowsPath(std::string path);

// A text file's content with the CRs of Windows line ends removed.
std::string ReadText(const std::string& path);

// Writes `text` as the whole file at `path`, byte for byte.
void WriteText(const std::string& path, const std::string& text);

// Runs lfxhost with `args` (each quoted), standard output and error going to files in `scratch`.
// With `pipeFrom`, standard input is that file's content through a pipe (never seekable).
ToolResult RunTool(const TempFolder& scratch, const std::vector<std::string>& args, const std::string& pipeFrom = "");

}  // namespace tooltest
