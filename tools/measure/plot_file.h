// Writes the picture to its path the way the tool writes every output: into a temporary file
// beside it, renamed over the path only when complete, and never over anything but a regular file.
#pragma once

#include <string>

namespace lfxhost::measure {

// On failure returns false with the reason in `error` and leaves the path as it was.
bool WritePlotFile(const std::string& path, const std::string& content, std::string* error);

}  // namespace lfxhost::measure
