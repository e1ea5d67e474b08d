/*
 * Runs every collected setting, then each timed change, through one range check and keeps the
 * non-empty results, prefixed with their origin.
 */
#include "tools/process/setting_warnings.h"

#include <cstdio>

namespace lfxhost {

std::vector<std::string> SettingRangeWarnings(const ApoOptions& apo, const std::vector<Setting>& collected,
                                              const std::vector<TimedChange>& changes) {
    std::vector<std::string> warnings;
    const auto add = [&warnings](const std::string& origin, const Setting& setting) {
        const std::string warning = SettingRangeWarning(setting);
        if (!warning.empty()) warnings.push_back(origin + ": " + warning);
    };
    // Files' values come first, so 5 collected with 2 from --set leaves indexes 0 to 2 to the
    // files; the comparison stops the unsigned subtraction wrapping.
    const std::size_t fromFiles = collected.size() >= apo.settings.size() ? collected.size() - apo.settings.size() : 0;
    for (std::size_t i = 0; i < collected.size(); ++i) add(i < fromFiles ? "--settings" : "--set", collected[i]);
    for (const TimedChange& change : changes) {
        // %g keeps the prefix short, well within 64 characters: 1.5 gives "--change-at 1.5".
        char origin[64];
        std::snprintf(origin, sizeof origin, "--change-at %g", change.seconds);
        add(origin, change.setting);
    }
    return warnings;
}

}  // namespace lfxhost
