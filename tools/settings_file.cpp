/*
 * Loads a settings file and turns its lines into Setting values. ReadSettingsFile fetches the
 * whole text through ReadWholeFile, then hands it with the path to ParseSettingsText, which cuts
 * it into lines and leaves each assignment to ParseSetting. Every failure is a false return with
 * the reason in `error`, and the caller's list grows only once the last line has parsed.
 */
#include "tools/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "wave/file_io.h"

namespace lfxhost {
namespace {

// A settings file is a few lines; anything much larger is another file given by mistake.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Counting '\r' as blank makes the empty lines of a CRLF file, which arrive here as "\r",
// skippable too.
bool IsSkipped(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    std::filesystem::path filePath;
    if (!wave::ToFilePath(path, &filePath)) {
        *error = "cannot read settings file '" + path + "': the name cannot be converted";
        return false;
    }
    std::FILE* file = wave::OpenFile(filePath, "rb");
    if (file == nullptr) {
        *error = "cannot read settings file '" + path + "': " + wave::LastErrorText();
        return false;
    }
    text->clear();
    char block[4096];
    std::size_t got = 0;
    // The size is tested after each block, so a huge file stops at most 4096 bytes past the limit,
    // while one of exactly 1 MiB still passes.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0 && text->size() <= kMaxFileBytes) {
        text->append(block, got);
    }
    // fread returns 0 both at the end and on an error, so ferror tells them apart; it must run
    // before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "cannot read settings file '" + path + "': read error";
        return false;
    }
    if (text->size() > kMaxFileBytes) {
        *error = "settings file '" + path + "' is larger than 1 MiB; is it the right file?";
        return false;
    }
    return true;
}

}  // namespace

bool ParseSettingsText(std::string_view text, const std::string& name,
                       std::vector<Setting>* settings, std::string* error) {
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::vector<Setting> parsed;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A final '\n' leaves an empty rest, so it adds no extra line; a last line without '\n' is
        // still taken whole.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before the skip, so comments and blank lines keep the reported number in step
        // with the file.
        ++lineNumber;
        if (IsSkipped(line)) continue;
        Setting setting;
        std::string reason;
        if (!ParseSetting(line, &setting, &reason)) {
            *error = name + ":" + std::to_string(lineNumber) + ": " + reason;
            return false;
        }
        parsed.push_back(std::move(setting));
    }
    for (Setting& setting : parsed) settings->push_back(std::move(setting));
    return true;
}

bool ReadSettingsFile(const std::string& path, std::vector<Setting>* settings, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return false;
    return ParseSettingsText(text, path, settings, error);
}

}  // namespace lfxhost
