// The option parser every verb shares: how it walks a line against a table, the words of its
// errors, the readers of values, and the help it writes from the table.
#include "tools/cli/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"
#include "tools/cli/value_readers.h"

namespace {

using lfxhost::cli::OptionRow;
using lfxhost::cli::ParseResult;
using lfxhost::cli::VerbTable;

// A verb with a flag, a whole number, a list, an option of two values and one of three, a final
// flag and operands.
struct Line {
    bool flag = false;
    std::uint32_t count = 0;
    std::vector<std::string> names;
    std::vector<std::string> pairs;
    bool ended = false;
    std::vector<std::string> operands;

    // Builds a table whose rows write straight into this Line, through field addresses and
    // captured `this`. The Line must therefore outlive the table and stay where it is. Without
    // `takesOperands` the operand handler stays empty, and the parser answers an operand with
    // "unexpected argument".
    VerbTable Table(bool takesOperands = true) {
        VerbTable table;
        table.verb = "try";
        // The order counts: the help lists the rows as they stand here, and the help test reaches
        // --count as options[1] and --pair as options[3].
        table.options = {
            lfxhost::cli::WithAlias("-f", lfxhost::cli::Flag("--flag", "a flag", &flag)),
            lfxhost::cli::Whole("--count", "N", "a count", &count, 1, 9),
            lfxhost::cli::TextList("--name", "NAME", "a name", &names),
            lfxhost::cli::Custom("--pair", {"A", "B"}, "two values",
                                 [this](const std::vector<std::string_view>& v, std::string* reason) {
                                     // A refusal gives only the reason; the parser puts the
                                     // option's name in front, which makes "--pair: 'bad' is
                                     // refused".
                                     if (v[0] == "bad") {
                                         *reason = "'bad' is refused";
                                         return false;
                                     }
                                     // Joins the two values with '+', so that a test can see where
                                     // one value ended and the next began.
                                     pairs.push_back(std::string(v[0]) + "+" + std::string(v[1]));
                                     return true;
                                 }),
            lfxhost::cli::Custom("--three", {"A", "B", "C"}, "three values",
                                 [](const std::vector<std::string_view>&, std::string*) { return true; }),
            lfxhost::cli::FinalFlag("--stop", "stops the walk", [this] { ended = true; }),
        };
        if (takesOperands) {
            table.operand = [this](std::string_view operand, std::string*) {
                operands.emplace_back(operand);
                return true;
            };
        }
        return table;
    }
};

// Builds a fresh table for every call, so what a parse leaves behind is in `line` and `error`
// alone.
ParseResult Parse(Line* line, std::vector<std::string_view> arguments, std::string* error, bool operands = true) {
    return lfxhost::cli::Parse(line->Table(operands), arguments, error);
}

// Checks that values come from the next arguments or after "=", that "--" ends the options, and
// that --help and -h stop the walk wherever they stand as options.
TEST(OptionTableTest, WalksTheLineAgainstTheTable) {
    Line line;
    std::string error;
    // The line mixes the forms on purpose. --count=3 carries its value, --name takes -x although
    // it looks like an option, and --pair=a finds its second value in the next argument. The '='
    // in d=e splits nothing, because that argument is read as a value. A lone "-" is an operand.
    ASSERT_EQ(Parse(&line, {"in", "-f", "--count=3", "--name", "-x", "--pair=a", "b", "--pair", "c", "d=e", "-",
                            "--", "--flag", "-h"},
                    &error),
              ParseResult::kRun)
        << error;
    // Set by -f, the alias; the --flag on the line comes after "--" and ends up among the
    // operands.
    EXPECT_TRUE(line.flag);
    EXPECT_EQ(line.count, 3u);
    EXPECT_EQ(line.names, std::vector<std::string>{"-x"});
    EXPECT_EQ(line.pairs, (std::vector<std::string>{"a+b", "c+d=e"}));
    EXPECT_EQ(line.operands, (std::vector<std::string>{"in", "-", "--flag", "-h"}));

    for (std::string_view help : {"--help", "-h"}) {
        Line helped;
        // The unknown --bogus gives no error, because the walk has ended before reaching it.
        EXPECT_EQ(Parse(&helped, {"in", help, "--bogus"}, &error), ParseResult::kHelp);
    }
    Line stopped;
    // A final flag ends the walk as help does, but the result is kRun, so the verb goes on with
    // what was set.
    EXPECT_EQ(Parse(&stopped, {"--stop", "--bogus"}, &error), ParseResult::kRun);
    EXPECT_TRUE(stopped.ended);
}

// Checks the words of every error the parser itself gives.
TEST(OptionTableTest, ErrorsSayWhatIsWrongInOneWording) {
    const struct {
        std::vector<std::string_view> arguments;
        // False builds the table without an operand handler, which is what makes 'in' an
        // unexpected argument.
        bool operands;
        // The exact text expected. An unknown option is named without its value, so --bogus=1
        // reads as '--bogus'. An empty value counts as a missing one, whether it comes after "="
        // or as an argument of its own. When several things are wrong, the first one on the line
        // is reported: in the last case 'x' is refused before --bogus is looked at.
        std::string error;
    } cases[] = {
        {{"--bogus"}, true, "unknown option '--bogus' (see lfxhost try --help)"},
        {{"--bogus=1"}, true, "unknown option '--bogus' (see lfxhost try --help)"},
        {{"-x"}, true, "unknown option '-x' (see lfxhost try --help)"},
        {{"in"}, false, "unexpected argument 'in' (see lfxhost try --help)"},
        {{"--flag=1"}, true, "option '--flag' takes no value"},
        {{"--help=1"}, true, "option '--help' takes no value"},
        {{"--count"}, true, "option '--count' needs a value"},
        {{"--count="}, true, "option '--count' needs a value"},
        {{"--name", ""}, true, "option '--name' needs a value"},
        {{"--pair", "a"}, true, "option '--pair' needs A and B"},
        {{"--pair=a"}, true, "option '--pair' needs A and B"},
        {{"--pair", "a", ""}, true, "option '--pair' needs A and B"},
        {{"--three", "a"}, true, "option '--three' needs A, B and C"},
        {{"--count", "0"}, true, "--count: '0' is not a whole number from 1 to 9"},
        {{"--pair", "bad", "b"}, true, "--pair: 'bad' is refused"},
        {{"-f", "--count", "x", "--bogus"}, true, "--count: 'x' is not a whole number from 1 to 9"},
    };
    for (const auto& c : cases) {
        // A new Line for each case, so that values taken before an error do not carry over.
        Line line;
        std::string error;
        EXPECT_EQ(Parse(&line, c.arguments, &error, c.operands), ParseResult::kUsageError) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Checks what the readers take and the words they refuse a value with.
TEST(OptionTableTest, ReadersTakeTheWholeTextInTheRange) {
    using lfxhost::cli::kNoLimit;
    using lfxhost::cli::NumberRange;
    const struct {
        std::string text;
        // Holds the words for the error, the lowest and highest value, and whether the lowest
        // itself is allowed. Left out, the last one means yes: 0 passes with {0, 60} and fails
        // with {0, 60, false}. The wording of the refusal follows the range, so kNoLimit gives "0
        // or more" or "above 0" instead of an upper bound.
        NumberRange range;
        std::string reason;  // empty when the value is taken
    } numbers[] = {
        {"0", {"a number of seconds", 0, 60}, ""},
        {"60", {"a number of seconds", 0, 60}, ""},
        {"60.5", {"a number of seconds", 0, 60}, "'60.5' is not a number of seconds from 0 to 60"},
        {"0", {"a number of seconds", 0, 60, false}, "'0' is not a number of seconds above 0, up to 60"},
        {"1e9", {"a number of seconds", 0, kNoLimit}, ""},
        {"-1", {"a number of seconds", 0, kNoLimit}, "'-1' is not a number of seconds, 0 or more"},
        {"0", {"a number of seconds", 0, kNoLimit, false}, "'0' is not a number of seconds above 0"},
        {"inf", {"a number of seconds", 0, kNoLimit}, "'inf' is not a number of seconds, 0 or more"},
        {"1s", {"a level in dBFS", -60, 0}, "'1s' is not a level in dBFS from -60 to 0"},
        {"-0.5", {"a level in dBFS", -60, 0}, ""},
    };
    for (const auto& c : numbers) {
        double value = 0;
        std::string reason;
        // The value is taken exactly when the case has no reason, and the check below also wants
        // `reason` left empty then. Infinity is refused even where the range has no limit.
        EXPECT_EQ(lfxhost::cli::ReadNumber(c.text, c.range, &value, &reason), c.reason.empty()) << c.text;
        EXPECT_EQ(reason, c.reason);
    }
    std::uint32_t whole = 0;
    std::string reason;
    // The largest 32-bit value must pass, and one more, 4294967296, must fail and not wrap round
    // to 0.
    EXPECT_TRUE(lfxhost::cli::ReadWhole("4294967295", 0, 4294967295u, &whole, &reason));
    EXPECT_EQ(whole, 4294967295u);
    // Besides the overflow, a sign, a fraction, a leading space and an empty text are refused: the
    // digits must be the whole text.
    for (const char* text : {"4294967296", "-1", "2.0", " 2", ""}) {
        EXPECT_FALSE(lfxhost::cli::ReadWhole(text, 0, 4294967295u, &whole, &reason)) << text;
    }

    // "5.1" is also the start of "5.1 side", so index 1 below shows that the whole name is
    // compared.
    const std::vector<std::string> layouts = {"5.1", "5.1 side", "7.1"};
    std::size_t index = 0;
    EXPECT_TRUE(lfxhost::cli::ReadChoice("5.1 side", "layout", layouts, &index, &reason));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(lfxhost::cli::ReadChoice("5.1 wide", "layout", layouts, &index, &reason));
    // In the list of choices, a name with a space is quoted so that it reads as one.
    EXPECT_EQ(reason, "unknown layout '5.1 wide' (expected 5.1, '5.1 side' or 7.1)");
}

// Checks the help: the usage lines, every option with its values in the first column and its help
// wrapped in the second, a name too long for the column on a line of its own, --help last.
TEST(OptionTableTest, HelpListsTheTableInTwoColumns) {
    Line line;
    VerbTable table = line.Table();
    table.usage = {"lfxhost try [options] IN", "lfxhost try --stop"};
    table.description = "Tries.\n";
    table.epilogue = "exit status: 0\n";
    // After the 24 columns on the left, the a's end at 94 and the b's would end at 105, so the
    // text breaks at the space between them; "c" still fits behind the b's.
    table.options[1].help = std::string(70, 'a') + " " + std::string(10, 'b') + " c";
    const std::string help = lfxhost::cli::HelpText(table);
    // The width of the first column, which is also the indent of a wrapped line.
    const std::string column(24, ' ');
    const std::string expected =
        "usage: lfxhost try [options] IN\n"
        "       lfxhost try --stop\n"
        "\n"
        "Tries.\n"
        "\n"
        "options (--name=value is the same as --name value):\n"
        "  -f, --flag            a flag\n"
        "  --count N             " + std::string(70, 'a') + "\n" +
        column + std::string(10, 'b') + " c\n"
        "  --name NAME           a name\n"
        "  --pair A B            two values\n"
        "  --three A B C         three values\n"
        "  --stop                stops the walk\n"
        "  -h, --help            print this text\n"
        "\n"
        "exit status: 0\n";
    // Compares the complete text, so a change to spacing, order or blank lines shows up here. The
    // row for --help is not in the table; HelpText adds it.
    EXPECT_EQ(help, expected);
    // With its indent the name now takes 27 characters, more than the 24 of the column, so the
    // help text moves to the next line.
    table.options[3].values = {"SECONDS", "NAME=VALUE"};
    EXPECT_NE(lfxhost::cli::HelpText(table).find("  --pair SECONDS NAME=VALUE\n" + column + "two values\n"),
              std::string::npos);
}

}  // namespace
