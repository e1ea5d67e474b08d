/*
 * Turns command-line values into an ApoOptions and later into one list of settings. A verb's
 * parser asks IsApoValueOption whether an option belongs here and passes its value to
 * ReadApoValueOption, which hands it to the matching reader. After parsing, CollectSettings reads
 * the named files. Failures return false with a message for the user.
 */
#include "tools/module_options.h"

#include <utility>

#include "tools/guid_parse.h"
#include "tools/settings_file.h"

namespace lfxhost {

bool ReadApoOption(std::string_view path, std::string* apoPath, std::string* error) {
    // Empty would mean the default module: a script's unset variable must not check or run that.
    if (path.empty()) {
        *error = "--apo needs the path of a module";
        return false;
    }
#ifdef _WIN32
    (void)error;
    *apoPath = path;
    return true;
#else
    (void)path;
    (void)apoPath;
    *error = "--apo: this build hosts the module linked into it; loading a DLL needs the Windows build";
    return false;
#endif
}

bool ReadClsidOption(std::string_view text, CLSID* clsid, std::string* error) {
    if (ParseGuid(text, clsid)) return true;
    *error = "--clsid: '" + std::string(text) + "' is not a class id of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    return false;
}

bool ReadSetOption(std::string_view text, std::vector<Setting>* settings, std::string* error) {
    // Parsed into a local first, so a malformed value adds nothing to the list.
    Setting setting;
    std::string reason;
    if (!ParseSetting(text, &setting, &reason)) {
        *error = "--set: " + reason;
        return false;
    }
    settings->push_back(std::move(setting));
    return true;
}

bool IsApoValueOption(std::string_view option) {
    return option == "--apo" || option == "--clsid" || option == "--settings" || option == "--set";
}

bool ReadApoValueOption(std::string_view option, std::string_view value, ApoOptions* apo, std::string* error) {
    if (option == "--apo") return ReadApoOption(value, &apo->apoPath, error);
    if (option == "--clsid") return ReadClsidOption(value, &apo->clsid, error);
    if (option == "--set") return ReadSetOption(value, &apo->settings, error);
    // Whatever is not one of the three names above is taken as a settings file, so callers must
    // check with IsApoValueOption first. The path is just stored here; a file that cannot be read
    // shows up in CollectSettings.
    apo->settingsFiles.emplace_back(value);
    return true;
}

bool CollectSettings(const ApoOptions& apo, std::vector<Setting>* settings, std::string* error) {
    for (const std::string& file : apo.settingsFiles) {
        if (!ReadSettingsFile(file, settings, error)) return false;
    }
    // Appended after the files' settings whatever the order on the command line, which lets a
    // --set value win over a file.
    settings->insert(settings->end(), apo.settings.begin(), apo.settings.end());
    return true;
}

}  // namespace lfxhost
