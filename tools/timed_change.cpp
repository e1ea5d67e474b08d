/*
 * Builds the --change-at option row, whose callback turns a time and an assignment into a
 * TimedChange.
 */
#include "tools/timed_change.h"

#include <string_view>
#include <utility>

#include "tools/cli/option_rows.h"

namespace lfxhost {

cli::OptionRow ChangeAtRow(const cli::NumberRange& seconds, std::string help, std::vector<TimedChange>* changes) {
    return cli::Custom("--change-at", {"SECONDS", "NAME=VALUE"}, std::move(help),
                       [seconds, changes](const std::vector<std::string_view>& values, std::string* reason) {
                           // Appended only once both values parse, so a bad one adds nothing. The
                           // callback keeps the `changes` pointer, so the vector must outlive the
                           // row.
                           TimedChange change;
                           if (!cli::ReadNumber(values[0], seconds, &change.seconds, reason) ||
                               !ParseSetting(values[1], &change.setting, reason)) {
                               return false;
                           }
                           changes->push_back(std::move(change));
                           return true;
                       });
}

}  // namespace lfxhost
