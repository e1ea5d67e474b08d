// Settings files: one NAME=VALUE a line, as --set takes it. Blank lines and lines whose first
// non-blank character is '#' are skipped; a UTF-8 byte order mark at the start is allowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/setting.h"

namespace lfxhost {

// Reads the file at `path` and appends its settings in line order. On failure returns false with
// a reason that names the file (and the line, for a bad line) in `error`; nothing is appended.
bool ReadSettingsFile(const std::string& path, std::vector<Setting>* settings, std::string* error);

// As ReadSettingsFile, over the file's text; `name` is the file name the errors give.
bool ParseSettingsText(std::string_view text, const std::string& name,
                       std::vector<Setting>* settings, std::string* error);

}  // namespace lfxhost
