#include "tools/leftover_warning.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace lfxhost {
namespace {

// A path as UTF-8, the way the command line gave paths (the narrow form is the ANSI code page on
// Windows).
std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string SizeText(std::uint64_t bytes) {
    char text[48];
    if (bytes < 1000000) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

}  // namespace

std::string LeftoversWarning(const std::string& output, const std::vector<wave::LeftoverFile>& leftovers) {
    if (leftovers.empty()) return {};
    std::string list;
    for (const wave::LeftoverFile& file : leftovers) {
        list += (list.empty() ? "" : ", ") + PathText(file.path) + " (" + SizeText(file.bytes) + ")";
    }
    return output + ": temporary files of other runs are beside it, left as they are: " + list +
           "; delete them if no run is writing " + output;
}

}  // namespace lfxhost
