#include "tools/cli/option_table.h"

#include <optional>
#include <utility>

#include "tools/cli/value_readers.h"

namespace lfxhost::cli {
namespace {

bool IsHelp(std::string_view name) { return name == "--help" || name == "-h"; }

const OptionRow* FindRow(const VerbTable& table, std::string_view name) {
    for (const OptionRow& row : table.options)
        if (name == row.name || (!row.alias.empty() && name == row.alias)) return &row;
    return nullptr;
}

// "a value" for one, else the values' names: "SECONDS and NAME=VALUE".
std::string NeededValues(const OptionRow& row) {
    return row.values.size() == 1 ? "a value" : NameList(row.values, "and");
}

// An option written "--name=value": the name and the value. Short options take no "=".
struct Split {
    std::string_view name;
    std::optional<std::string_view> attached;
};

Split SplitOption(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) != 0 || equals == std::string_view::npos) return {argument, std::nullopt};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Walks the arguments; an option takes its values from the arguments after it, the first of them
// from "=value" when it was written --name=value.
class Walk {
public:
    Walk(const VerbTable& table, const std::vector<std::string_view>& arguments, std::string* error)
        : table_(table), arguments_(arguments), error_(error) {}

    ParseResult Run() {
        bool optionsEnded = false;
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            const std::string_view argument = arguments_[index_];
            bool taken = true;
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                taken = TakeOperand(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else {
                const Split option = SplitOption(argument);
                if (IsHelp(option.name) && !option.attached) return ParseResult::kHelp;
                const OptionRow* row = FindRow(table_, option.name);
                taken = TakeOption(row, option);
                if (taken && row->ends) return ParseResult::kRun;
            }
            if (!taken) return ParseResult::kUsageError;
        }
        return ParseResult::kRun;
    }

private:
    bool Fail(std::string text) {
        *error_ = std::move(text);
        return false;
    }

    bool TakeOption(const OptionRow* row, const Split& option) {
        const std::string quoted = Quoted(option.name);
        if (IsHelp(option.name) || (row != nullptr && row->values.empty() && option.attached)) {
            return Fail("option " + quoted + " takes no value");
        }
        if (row == nullptr) return Fail("unknown option " + quoted + " " + SeeHelp(table_));
        const std::vector<std::string_view> values = ValuesOf(*row, option);
        if (values.empty() && !row->values.empty()) return Fail("option " + quoted + " needs " + NeededValues(*row));
        std::string reason;
        if (!row->take(values, &reason)) return Fail(row->name + ": " + reason);
        return true;
    }

    // The row's values, the first attached or each from the next argument; none when one is
    // missing or empty. An empty value is no value: a script's unset variable must not stand for a
    // default (an empty --apo would otherwise mean the module beside the program).
    std::vector<std::string_view> ValuesOf(const OptionRow& row, const Split& option) {
        std::vector<std::string_view> values;
        if (option.attached) values.push_back(*option.attached);
        while (values.size() < row.values.size() && index_ + 1 < arguments_.size()) {
            values.push_back(arguments_[++index_]);
        }
        for (std::string_view value : values)
            if (value.empty()) return {};
        return values.size() == row.values.size() ? values : std::vector<std::string_view>();
    }

    bool TakeOperand(std::string_view operand) {
        if (!table_.operand) return Fail("unexpected argument " + Quoted(operand) + " " + SeeHelp(table_));
        return table_.operand(operand, error_);
    }

    const VerbTable& table_;
    const std::vector<std::string_view>& arguments_;
    std::string* error_;
    std::size_t index_ = 0;
};

}  // namespace

ParseResult Parse(const VerbTable& table, const std::vector<std::string_view>& arguments, std::string* error) {
    error->clear();
    return Walk(table, arguments, error).Run();
}

std::vector<std::string_view> Arguments(int argc, const char* const* argv, int first) {
    std::vector<std::string_view> arguments;
    for (int i = first; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

std::string SeeHelp(const VerbTable& table) {
    return "(see lfxhost " + (table.verb.empty() ? std::string() : table.verb + " ") + "--help)";
}

}  // namespace lfxhost::cli
