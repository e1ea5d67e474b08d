/*
 * Writes a string to a path through wave::OutputFile: open, write, then commit.
 */
#include "tools/text_output.h"

#include <cstdint>

#include "tools/leftover_warning.h"
#include "wave/output_file.h"

namespace lfxhost {

bool WriteTextOutput(const std::string& path, const std::string& content, std::string* leftovers,
                     std::string* error) {
    leftovers->clear();
    wave::OutputFile file;
    if (!file.Open(path, error)) return false;
    *leftovers = LeftoversWarning(path, file.leftovers());
    // Commit runs only after Write succeeds, so incomplete content is not committed.
    return file.Write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), error) &&
           file.Commit(error);
}

}  // namespace lfxhost
