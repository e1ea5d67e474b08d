#include "tools/measure/plot_file.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "wave/file_io.h"

namespace lfxhost::measure {
namespace {

bool Fail(std::string text, std::string* error) {
    *error = std::move(text);
    return false;
}

}  // namespace

bool WritePlotFile(const std::string& path, const std::string& content, std::string* error) {
    std::filesystem::path target;
    if (!wave::ToFilePath(path, &target)) return Fail(path + ": the name cannot be converted to a file name", error);
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(target, code);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return Fail(path + ": exists and is not a regular file; choose another path for the plot", error);
    }
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(std::random_device()());
    std::FILE* file = wave::OpenFile(temporary, "wb");
    if (file == nullptr) return Fail("cannot create a temporary file beside " + path + ": " + wave::LastErrorText(), error);
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    const bool closed = std::fclose(file) == 0;
    if (written && closed) std::filesystem::rename(temporary, target, code);
    if (!written || !closed || code) {
        const std::string reason = !written || !closed ? wave::LastErrorText() : code.message();
        std::filesystem::remove(temporary, code);
        return Fail("writing " + path + " failed: " + reason, error);
    }
    return true;
}

}  // namespace lfxhost::measure
