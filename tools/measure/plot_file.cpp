/*
 * Chains opening, writing and committing with `&&`, so a failed step skips the rest and Commit
 * runs only after a successful Write.
 */
#include "tools/measure/plot_file.h"

#include <cstdint>

#include "wave/output_file.h"

namespace lfxhost::measure {

bool WritePlotFile(const std::string& path, const std::string& content, std::string* error) {
    wave::OutputFile file;
    return file.Open(path, error) &&
           file.Write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), error) &&
           file.Commit(error);
}

}  // namespace lfxhost::measure
