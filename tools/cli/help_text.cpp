#include "tools/cli/help_text.h"

#include <vector>

namespace lfxhost::cli {
namespace {

// Where an option's help starts, so that names and texts stand in two columns, and the width the
// help is wrapped to.
constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kWidth = 96;

// The words of `text` in lines of at most `width` characters (a longer word has a line of its own).
std::vector<std::string> Wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        start = end + 1;
    }
    return lines;
}

// "  -q, --quiet", "  --change-at SECONDS NAME=VALUE".
std::string OptionName(const OptionRow& row) {
    std::string name = "  " + (row.alias.empty() ? std::string() : row.alias + ", ") + row.name;
    for (const std::string& value : row.values) name += " " + value;
    return name;
}

// The option's name, then its help from the help column on; a name too long for the column has
// the line to itself.
void AppendOption(const OptionRow& row, std::string* text) {
    const std::string indent(kHelpColumn, ' ');
    std::string name = OptionName(row);
    if (name.size() + 2 > kHelpColumn) {
        *text += name + "\n";
        name.clear();
    }
    for (const std::string& line : Wrap(row.help, kWidth - kHelpColumn)) {
        *text += (name.empty() ? indent : name + std::string(kHelpColumn - name.size(), ' ')) + line + "\n";
        name.clear();
    }
}

}  // namespace

std::string HelpText(const VerbTable& table) {
    std::string text;
    for (std::size_t i = 0; i < table.usage.size(); ++i) {
        text += (i == 0 ? "usage: " : "       ") + table.usage[i] + "\n";
    }
    if (!table.description.empty()) text += "\n" + table.description;
    text += "\noptions (--name=value is the same as --name value):\n";
    for (const OptionRow& row : table.options) AppendOption(row, &text);
    AppendOption({"--help", "-h", {}, "print this text", nullptr}, &text);
    if (!table.epilogue.empty()) text += "\n" + table.epilogue;
    return text;
}

}  // namespace lfxhost::cli
