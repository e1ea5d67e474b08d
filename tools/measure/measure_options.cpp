/*
 * Reads the measure verb's command line through a table of option rows, each of which stores its
 * value straight into a MeasureOptions. The same table produces the help text, so an option added
 * to the rows shows up in both. Single values are checked as their rows are read; Consistent runs
 * after the whole line is parsed, because its rules compare options that may come in either order.
 */
#include "tools/measure/measure_options.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"
#include "tools/layout_option.h"

namespace lfxhost::measure {
namespace {

// These three bounds feed both the checks and the help text of --rate and --period-ms. The ranges
// below are repeated by hand in the help strings, so a change to one has to be made in both
// places.
constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint32_t kMaxPeriodMs = 1000;
constexpr cli::NumberRange kLevelRange = {"a level in dBFS", -60.0, 0.0};
constexpr cli::NumberRange kSweepRange = {"a number of seconds", 0.0, 60.0};
constexpr cli::NumberRange kSettleRange = {"a number of seconds", 0.0, 10.0};
// Zero itself is outside this range, as the help says: a change has to come after the start of the
// tone.
constexpr cli::NumberRange kChangeRange = {"a number of seconds", 0.0, 60.0, false};

constexpr const char* kDescription =
    "Measures an LFX APO with test signals of its own, each run on a fresh object the way the\n"
    "audio engine runs it: an impulse for the latency, beside what GetLatency reports; a\n"
    "logarithmic sweep for the magnitude response of every output channel from 20 Hz to the\n"
    "Nyquist frequency and its gain at 1 kHz; and, for each --change-at, a steady tone for the\n"
    "level envelope around the change: the fade down, the silent hold and the fade up. Every\n"
    "input channel gets the same signal.\n";

// --sweep-seconds, whose text as given `*given` keeps for the message when it is too short.
cli::OptionRow SweepRow(double* seconds, std::string* given) {
    // The range lets 0 through here, because the real lower limit is the engine period, and
    // --period-ms may still follow on the line. Consistent applies that limit later, quoting the
    // text saved in `*given`.
    return cli::Custom("--sweep-seconds", {"S"}, "length of the sweep, at least one period, up to 60 (default 2)",
                       [seconds, given](const std::vector<std::string_view>& values, std::string* reason) {
                           *given = values[0];
                           return cli::ReadNumber(values[0], kSweepRange, seconds, reason);
                       });
}

std::vector<cli::OptionRow> MeasureRows(MeasureOptions* options, std::string* sweepText) {
    std::vector<cli::OptionRow> rows = ApoOptionRows(&options->apo);
    const std::vector<std::string> inputLayouts = LayoutNames(CommonLayouts(), CommonLayoutCount());
    std::vector<cli::OptionRow> own = {
        ChangeAtRow(kChangeRange,
                    "changes a setting SECONDS (above 0, up to 60) into the tone and reports the level envelope "
                    "around it (repeatable); a time inside the APO's start-up is warned of (ZAVOLFX: 3072 frames of "
                    "silence, then a 100 ms fade-up; 0.164 s at 48000 Hz)",
                    &options->changes),
        LayoutRow("--in-layout",
                  cli::NameList(inputLayouts) +
                      " (default stereo); the test signals go to the APO as they are, so the layouts depend on "
                      "the APO (ZAVOLFX takes stereo, quad, surround, 5.1 and 7.1), and a refusal names what the "
                      "APO takes",
                  CommonLayouts(),
                  CommonLayoutCount(), &options->inputLayout),
        LayoutRow("--out-layout", OutputLayoutNames() + " (default stereo)", OutputLayouts(), OutputLayoutCount(),
                  &options->outputLayout),
        cli::Whole("--rate", "HZ",
                   "the stream's frame rate, " + std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) +
                       " (default 48000)",
                   &options->sampleRate, kMinRate, kMaxRate),
        cli::Whole("--period-ms", "MS",
                   "the engine period, 1 to " + std::to_string(kMaxPeriodMs) + " ms (default 10)", &options->periodMs,
                   1, kMaxPeriodMs),
        cli::Number("--level", "DBFS", "level of the test signals, -60 to 0 (default -20)", &options->levelDbfs,
                    kLevelRange),
        SweepRow(&options->sweepSeconds, sweepText),
        cli::Number("--settle-seconds", "S",
                    "silence before the impulse and the sweep, up to 10 (default 0.5); less than the APO's start-up "
                    "is warned of",
                    &options->settleSeconds, kSettleRange),
        cli::Text("--plot", "FILE.svg",
                  "draw the response curves and the envelopes into one SVG picture, or to standard output instead "
                  "of the report when FILE.svg is -",
                  &options->plotPath),
        cli::Flag("--json", "print the results as JSON", &options->json),
    };
    // The rows shared by the APO options come first and the verb's own follow. Their strings and
    // callbacks are moved, so `own` must not be read after this.
    rows.insert(rows.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return rows;
}

cli::VerbTable MeasureTable(MeasureOptions* options, std::string* sweepText) {
    cli::VerbTable table;
    table.verb = "measure";
    table.usage = {"lfxhost measure [options]"};
    table.description = kDescription;
    table.options = MeasureRows(options, sweepText);
    table.epilogue = "exit status: 0 on success, 1 when a run fails, 2 for a usage error\n";
    // Refuses every operand. The hint is computed now and kept in the callback, since `table` is a
    // local that the callback could not refer to once this function has returned.
    table.operand = [seeHelp = cli::SeeHelp(table)](std::string_view operand, std::string* error) {
        *error = "unexpected argument " + cli::Quoted(operand) + ": the verb reads and writes no wave file " + seeHelp;
        return false;
    };
    return table;
}

// What the line says as a whole. A sweep must last at least one engine period: below half a frame
// it has no frame at all and every band would read silent; a few frames from 10 Hz to the Nyquist
// frequency sound no band either. The picture on standard output takes the place of the report,
// so the two cannot both go there.
bool Consistent(const MeasureOptions& options, const std::string& sweepText, std::string* error) {
    // With --period-ms 10 the limit is 0.01 s: a sweep of 0.005 is refused and one of 0.01 passes.
    // The default of 2 s passes even with the longest period, 1000 ms.
    if (options.sweepSeconds < options.periodMs / 1000.0) {
        *error = "--sweep-seconds: " + cli::Quoted(sweepText) + " is shorter than one period (" +
                 std::to_string(options.periodMs) + " ms, see --period-ms)";
        return false;
    }
    // Only "-" conflicts with --json; a picture written to a named file leaves standard output
    // free for the report.
    if (options.json && options.plotPath == "-") {
        *error = "--plot - writes the picture instead of the report; --json has nowhere to go";
        return false;
    }
    return true;
}

}  // namespace

bool ParseMeasureOptions(int argc, const char* const* argv, MeasureOptions* options, std::string* error) {
    *options = MeasureOptions();
    // Stands for the default when the line has no --sweep-seconds, so it should match the default
    // length given in the help. The sweep row writes to it while parsing, so it has to outlive the
    // table.
    std::string sweepText = "2";
    // Parsing starts at index 1, after the verb's own name. Help returns before Consistent, so
    // --help works even beside options that contradict each other.
    switch (cli::Parse(MeasureTable(options, &sweepText), cli::Arguments(argc, argv, 1), error)) {
        case cli::ParseResult::kUsageError:
            return false;
        case cli::ParseResult::kHelp:
            options->help = true;
            return true;
        case cli::ParseResult::kRun:
            break;
    }
    return Consistent(*options, sweepText, error);
}

std::string MeasureUsageText() {
    // The rows need somewhere to point, but nothing is parsed here, so these two only have to live
    // until the text is built.
    MeasureOptions unused;
    std::string sweepText;
    return cli::HelpText(MeasureTable(&unused, &sweepText));
}

}  // namespace lfxhost::measure
