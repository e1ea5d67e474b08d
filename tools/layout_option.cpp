/*
 * Offers a table of speaker layouts as a command-line choice by name; the chosen name's index
 * picks the entry from the same table.
 */
#include "tools/layout_option.h"

#include <utility>

#include "tools/cli/option_rows.h"

namespace lfxhost {

std::vector<std::string> LayoutNames(const SpeakerLayout* layouts, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(layouts[i].name);
    return names;
}

cli::OptionRow LayoutRow(std::string name, std::string help, const SpeakerLayout* layouts, int count,
                         const SpeakerLayout** target) {
    // The callback keeps both pointers, so the table and `target` must outlive the row.
    return cli::Choice(std::move(name), "LAYOUT", std::move(help), "layout", LayoutNames(layouts, count),
                       [layouts, target](std::size_t index) { *target = &layouts[index]; });
}

}  // namespace lfxhost
