/*
 * Builds table rows whose take function converts an option's values and stores or forwards the
 * result. The builders for each kind of value go through Custom, while WithAlias amends a finished
 * row. The rows keep raw pointers to their targets, so a target must outlive the parsing that
 * calls take.
 */
#include "tools/cli/option_rows.h"

#include <string_view>
#include <utility>

namespace lfxhost::cli {

using Values = std::vector<std::string_view>;

OptionRow Flag(std::string name, std::string help, bool* target, bool value) {
    // The empty value list makes the parser refuse an attached value such as --name=1 before this
    // function runs.
    return Custom(std::move(name), {}, std::move(help), [target, value](const Values&, std::string*) {
        *target = value;
        return true;
    });
}

OptionRow FinalFlag(std::string name, std::string help, std::function<void()> take) {
    OptionRow row = Custom(std::move(name), {}, std::move(help), [take = std::move(take)](const Values&, std::string*) {
        take();
        return true;
    });
    // The parser stops with kRun right after a successful take, so even a bad argument further on
    // goes unreported.
    row.ends = true;
    return row;
}

OptionRow Text(std::string name, std::string value, std::string help, std::string* target) {
    // values[0] exists because the parser calls take only with as many values as the row names,
    // none of them empty.
    return Custom(std::move(name), {std::move(value)}, std::move(help), [target](const Values& values, std::string*) {
        *target = values[0];
        return true;
    });
}

OptionRow TextList(std::string name, std::string value, std::string help, std::vector<std::string>* target) {
    return Custom(std::move(name), {std::move(value)}, std::move(help), [target](const Values& values, std::string*) {
        // emplace_back builds the string in place; push_back would not compile, as a string_view
        // does not convert to a string implicitly.
        target->emplace_back(values[0]);
        return true;
    });
}

OptionRow Whole(std::string name, std::string value, std::string help, std::uint32_t* target, std::uint32_t low,
                std::uint32_t high) {
    return Custom(std::move(name), {std::move(value)}, std::move(help),
                  [target, low, high](const Values& values, std::string* reason) {
                      return ReadWhole(values[0], low, high, target, reason);
                  });
}

OptionRow Number(std::string name, std::string value, std::string help, double* target, NumberRange range) {
    return Custom(std::move(name), {std::move(value)}, std::move(help),
                  [target, range](const Values& values, std::string* reason) {
                      // The range is captured by value, but its `what` is still a pointer and must
                      // stay valid as long as the row.
                      return ReadNumber(values[0], range, target, reason);
                  });
}

OptionRow Choice(std::string name, std::string value, std::string help, const char* what,
                 std::vector<std::string> names, std::function<void(std::size_t index)> take) {
    return Custom(std::move(name), {std::move(value)}, std::move(help),
                  [what, names = std::move(names), take = std::move(take)](const Values& values, std::string* reason) {
                      std::size_t index = 0;
                      // An unknown name returns before `take`, so the caller's function sees only
                      // valid indexes into `names`.
                      if (!ReadChoice(values[0], what, names, &index, reason)) return false;
                      take(index);
                      return true;
                  });
}

OptionRow Custom(std::string name, std::vector<std::string> values, std::string help, TakeFunction take) {
    OptionRow row;
    row.name = std::move(name);
    row.values = std::move(values);
    row.help = std::move(help);
    row.take = std::move(take);
    return row;
}

OptionRow WithAlias(std::string alias, OptionRow row) {
    row.alias = std::move(alias);
    return row;
}

}  // namespace lfxhost::cli
