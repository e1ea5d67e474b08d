// Writes a text output (an INF file, a picture) the way the tool writes every output
// (wave/output_file.h): a regular file is replaced whole, keeping its mode, only once complete,
// through an exclusively created temporary file; a symbolic link is followed; a FIFO or device is
// written as a stream.
#pragma once

#include <string>

namespace lfxhost {

// On failure returns false with the reason in `error` and leaves the path as it was. `leftovers`
// gets the warning about other runs' temporary files beside the path (leftover_warning.h), or
// nothing.
bool WriteTextOutput(const std::string& path, const std::string& content, std::string* leftovers,
                     std::string* error);

}  // namespace lfxhost
