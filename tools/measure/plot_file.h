// Writes the picture to its path the way the tool writes every output (wave/output_file.h): a
// regular file is replaced whole, keeping its mode, only once complete; a symbolic link is followed;
// a FIFO or device is written as a stream.
#pragma once

#include <string>

namespace lfxhost::measure {

// On failure returns false with the reason in `error` and leaves the path as it was.
bool WritePlotFile(const std::string& path, const std::string& content, std::string* error);

}  // namespace lfxhost::measure
