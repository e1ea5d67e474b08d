#include "tools/process/process_options.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "tools/cli/help_text.h"
#include "tools/cli/option_rows.h"
#include "tools/layout_option.h"
#include "tools/process/start_up_probe.h"
#include "tools/property_keys.h"

namespace lfxhost {
namespace {

using Values = std::vector<std::string_view>;

constexpr const char* kVersion = "1.1.0";
constexpr std::uint32_t kMaxPeriodMs = 1000;
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 768000;
constexpr const char* kGenerateAlone = "--generate takes no other arguments: lfxhost --generate LAYOUT SECONDS PATH";

const std::pair<const char*, wave::Rf64Mode> kRf64Modes[] = {
    {"auto", wave::Rf64Mode::Auto}, {"always", wave::Rf64Mode::Always}, {"never", wave::Rf64Mode::Never}};

const char* const kUsage[] = {
    "lfxhost [options] INPUT.wav OUTPUT.wav",
    "lfxhost --generate LAYOUT SECONDS PATH",
    "lfxhost check [options]          the conformance checks (see lfxhost check --help)",
    "lfxhost measure [options]        latency and response (see lfxhost measure --help)",
    "lfxhost inf --apo DLL --out DIR  the INF files of a driver package (see lfxhost inf --help)",
    "lfxhost --help | --version",
};

constexpr const char* kDescription =
    "Runs an LFX APO over a wave file the way the audio engine does: creates it, initializes it\n"
    "with a system-effects property store, negotiates the formats, locks it and calls APOProcess\n"
    "once per engine period.\n"
    "\n"
    "INPUT.wav and OUTPUT.wav may be - for standard input and output (the summary then goes to\n"
    "standard error). Input: RIFF, RF64 or Wave64; 8-bit unsigned, 16, 24 and 32-bit PCM (also 24\n"
    "bits in 32), 32 and 64-bit float, A-law, mu-law, at 1000 to 768000 Hz; from a file or a pipe,\n"
    "read to the end when a streaming writer left its sizes open. When the APO refuses the file's\n"
    "format, lfxhost converts as the audio engine does: to 32-bit float, mono to stereo, 5.1 side\n"
    "to 5.1, 7.1 wide to 7.1, and to the nearest rate the APO accepts (libsoxr); the summary lists\n"
    "each conversion.\n"
    "The output is the whole file, of the input's length and in line with it: the APO's stream start\n"
    "is run on silence before the file (--pre-roll) and its latency compensated; --engine-stream gives\n"
    "the stream as the engine plays it instead.\n"
    "A file output appears only when the run succeeds, replacing the old file with its mode kept\n"
    "(a symbolic link is followed); a FIFO or device is written as a stream. Ctrl-C leaves\n"
    "everything as it was (exit status 130, 143 for SIGTERM).\n";

constexpr const char* kExamples =
    "examples:\n"
    "  ffmpeg -i song.flac -f wav - | lfxhost - - | ffplay -f wav -\n"
    "  lfxhost mono-96k.wav out.wav          # mono 96 kHz: given to the APO as stereo 48000 Hz\n"
    "  lfxhost --rf64=always --encoding s24 hour-7.1.wav out.wav\n";

constexpr const char* kExitStatus =
    "exit status: 0 on success, 1 when the run fails, 2 for a usage error, 130 (143) when\n"
    "interrupted by SIGINT (SIGTERM)\n";

// Every setting name the store takes, with the kind of its value.
std::string SettingNames() {
    std::string text = "settings (NAME):\n";
    for (int i = 0; i < SettingKeyCount(); ++i) {
        const SettingKey& key = SettingKeys()[i];
        text += std::string("  ") + key.name + (key.type == VT_UI4 ? "  (number)\n" : "  (text)\n");
    }
    return text;
}

cli::OptionRow EncodingRow(OutputEncoding* target) {
    std::vector<std::string> names;
    for (int i = 0; i < OutputEncodingCount(); ++i) names.emplace_back(OutputEncodings()[i].name);
    return cli::Choice("--encoding", "ENC",
                       "f32 (default), s16, s24 or s32; integer output is clipped to full scale (counted in the "
                       "summary) with TPDF dither for s16 and s24 (triangular, 1 LSB peak: with the rounding, an "
                       "error of 0.5 LSB RMS)",
                       "encoding", std::move(names), [target](std::size_t i) { *target = OutputEncodings()[i]; });
}

cli::OptionRow Rf64Row(wave::Rf64Mode* target) {
    std::vector<std::string> names;
    for (const auto& mode : kRf64Modes) names.emplace_back(mode.first);
    return cli::Choice("--rf64", "MODE",
                       "auto (default: RF64 once the output passes 4 GiB), always, or never (refuse such outputs "
                       "before any work)",
                       "mode", std::move(names), [target](std::size_t i) { *target = kRf64Modes[i].second; });
}

bool ReadGenerate(const Values& values, Options* options, std::string* reason) {
    const std::vector<std::string> layouts = LayoutNames(OutputLayouts(), OutputLayoutCount());
    std::size_t layout = 0;
    if (!cli::ReadChoice(values[0], "layout", layouts, &layout, reason) ||
        !cli::ReadNumber(values[1], {"a number of seconds", 0, cli::kNoLimit, false}, &options->generateSeconds,
                         reason)) {
        return false;
    }
    options->command = Command::Generate;
    options->generateLayout = &OutputLayouts()[layout];
    options->generatePath = values[2];
    return true;
}

// --generate LAYOUT SECONDS PATH: a command of its own (GenerateStandsAlone).
cli::OptionRow GenerateRow(Options* options) {
    return cli::Custom("--generate", {"LAYOUT", "SECONDS", "PATH"},
                       "write a 48000 Hz test signal of that layout and length",
                       [options](const Values& values, std::string* reason) {
                           return ReadGenerate(values, options, reason);
                       });
}

std::vector<cli::OptionRow> ProcessRows(Options* options) {
    std::vector<cli::OptionRow> rows = ApoOptionRows(&options->apo);
    std::vector<cli::OptionRow> own = {
        ChangeAtRow({"a number of seconds", 0, cli::kNoLimit},
                    "changes a setting when the stream reaches SECONDS, and notifies the APO on the notification "
                    "thread (repeatable)",
                    &options->changes),
        LayoutRow("--out-layout", OutputLayoutNames() + " (default stereo)", OutputLayouts(), OutputLayoutCount(),
                  &options->outputLayout),
        cli::Whole("--period-ms", "MS", "the engine period, 1 to " + std::to_string(kMaxPeriodMs) + " ms (default 10)",
                   &options->periodMs, 1, kMaxPeriodMs),
        cli::Flag("--compensate-latency",
                  "the default: drop the APO's latency from the start of the output and flush its tail with "
                  "silence, so the output has the input's length and lines up with it",
                  &options->compensateLatency),
        cli::Number("--pre-roll", "SECONDS",
                    "run the APO on SECONDS of silence before the file, 0 to " + std::to_string(static_cast<int>(kMaxPreRollSeconds)) +
                        ", so that its stream start (a hold and a fade-in) is over when the file begins (default: "
                        "as long as a probe instance shows the start to last, at most " +
                        std::to_string(static_cast<int>(kMaxPreRollSeconds)) + " s)",
                    &options->preRollSeconds, {"a number of seconds", 0, kMaxPreRollSeconds}),
        cli::Flag("--engine-stream",
                  "give the APO's output exactly as the engine plays it from the stream's start: no pre-roll, no "
                  "latency compensation (the output starts with the APO's start and is late by its latency)",
                  &options->engineStream),
        cli::Flag("--strict",
                  "refuse an input format the APO does not accept as it is, instead of converting it (for testing "
                  "a module's negotiation)",
                  &options->strict),
        cli::Whole("--output-rate", "HZ",
                   "resample the output to HZ, " + std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) +
                       " (default: the rate the APO processed at)",
                   &options->outputRate, kMinRate, kMaxRate),
        EncodingRow(&options->encoding),
        cli::Flag("--no-dither", "round s16 and s24 output without dither", &options->dither, false),
        Rf64Row(&options->rf64),
        cli::Flag("--json", "print the summary as JSON", &options->json),
        cli::WithAlias("-q", cli::Flag("--quiet", "print no summary and no progress", &options->quiet)),
        GenerateRow(options),
        cli::FinalFlag("--version", "print the program's version", [options] { options->command = Command::Version; }),
    };
    rows.insert(rows.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return rows;
}

// The table; the operands go to INPUT.wav and OUTPUT.wav, counted in `operands`.
cli::VerbTable ProcessTable(Options* options, int* operands) {
    cli::VerbTable table;
    table.usage.assign(std::begin(kUsage), std::end(kUsage));
    table.description = kDescription;
    table.options = ProcessRows(options);
    table.epilogue = std::string(kExamples) + "\n" + SettingNames() + "\n" + kExitStatus;
    table.operand = [options, operands, seeHelp = cli::SeeHelp(table)](std::string_view operand, std::string* error) {
        if (*operands == 2) {
            *error = "unexpected argument " + cli::Quoted(operand) + " after OUTPUT.wav " + seeHelp;
            return false;
        }
        (*operands == 0 ? options->input : options->output) = operand;
        ++*operands;
        return true;
    };
    return table;
}

// --generate is a command of its own: the line holds it and its three values, nothing else.
bool GenerateStandsAlone(const std::vector<std::string_view>& arguments) {
    const std::string_view first = arguments.empty() ? std::string_view() : arguments[0];
    if (first == "--generate") return arguments.size() == 4;
    return first.rfind("--generate=", 0) == 0 && arguments.size() == 3;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    *options = Options();
    int operands = 0;
    const cli::VerbTable table = ProcessTable(options, &operands);
    const std::vector<std::string_view> arguments = cli::Arguments(argc, argv, 1);
    switch (cli::Parse(table, arguments, error)) {
        case cli::ParseResult::kUsageError:
            return false;
        case cli::ParseResult::kHelp:
            options->command = Command::Help;
            return true;
        case cli::ParseResult::kRun:
            break;
    }
    if (options->command == Command::Version) return true;
    if (options->command == Command::Generate) {
        if (GenerateStandsAlone(arguments)) return true;
        *error = kGenerateAlone;
        return false;
    }
    if (options->engineStream && (options->compensateLatency || options->preRollSeconds >= 0)) {
        *error = std::string(options->compensateLatency ? "--compensate-latency" : "--pre-roll") +
                 " and --engine-stream contradict each other: the engine stream has no pre-roll and no latency "
                 "compensation " + cli::SeeHelp(table);
        return false;
    }
    if (operands == 2) return true;
    *error = std::string(operands == 0 ? "missing INPUT.wav and OUTPUT.wav " : "missing OUTPUT.wav ") +
             cli::SeeHelp(table);
    return false;
}

std::string UsageText() {
    Options unused;
    int operands = 0;
    return cli::HelpText(ProcessTable(&unused, &operands));
}

std::string VersionText() { return std::string("lfxhost ") + kVersion + "\n"; }

}  // namespace lfxhost
