#include "tools/process/process_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "tools/module_options.h"

namespace lfxhost {

namespace {

constexpr const char* kVersion = "1.1.0";
constexpr std::uint32_t kMaxPeriodMs = 1000;
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 768000;

const OutputEncoding kEncodings[] = {
    {"f32", wave::SampleType::Float, 32},
    {"s16", wave::SampleType::Pcm, 16},
    {"s24", wave::SampleType::Pcm, 24},
    {"s32", wave::SampleType::Pcm, 32},
};

bool ParseSeconds(std::string_view text, double* seconds) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value) ||
        value < 0) {
        return false;
    }
    *seconds = value;
    return true;
}

bool ParsePeriod(std::string_view text, std::uint32_t* periodMs) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < 1 ||
        value > kMaxPeriodMs) {
        return false;
    }
    *periodMs = value;
    return true;
}

// Walks// Walks the arguments of a processing run; each Take* method consumes one option.
class Parser {
public:
    Parser(int argc, const char* const* argv, Options* options, std::string* error)
        : argc_(argc), argv_(argv), options_(options), error_(error) {}

    bool Run();

private:
    bool Fail(std::string text) {
        *error_ = std::move(text);
        return false;
    }
    // The value after option argv_[index_]; false with an error when there is none.
    bool Value(std::string_view option, std::string_view* value);
    bool TakeOption(std::string_view option);
    bool TakeChange();
    bool TakeLayout();
    bool TakePeriod();
    bool TakeOperand(std::string_view operand);
    bool Flag(std::string_view option, bool* flag, bool value);
    bool TakeOutputRate();
    bool TakeEncoding();
    bool TakeRf64();
    bool Generate();

    int argc_;
    const char* const* argv_;
    Options* options_;
    std::string* error_;
    int index_ = 1;
    int operands_ = 0;
    // The value of a --name=value argument, until an option takes it.
    std::optional<std::string_view> attached_;
};

bool Parser::Value(std::string_view option, std::string_view* value) {
    if (attached_) {
        *value = *attached_;
        attached_.reset();
        return true;
    }
    if (index_ + 1 >= argc_) return Fail("option '" + std::string(option) + "' needs a value");
    *value = argv_[++index_];
    return true;
}

bool Parser::Flag(std::string_view option, bool* flag, bool value) {
    if (attached_) return Fail("option '" + std::string(option) + "' takes no value");
    *flag = value;
    return true;
}

bool Parser::TakeOutputRate() {
    std::string_view text;
    if (!Value("--output-rate", &text)) return false;
    std::uint32_t rate = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, rate);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || rate < kMinRate || rate > kMaxRate) {
        return Fail("--output-rate: '" + std::string(text) + "' is not a rate from " + std::to_string(kMinRate) +
                    " to " + std::to_string(kMaxRate) + " Hz");
    }
    options_->outputRate = rate;
    return true;
}

bool Parser::TakeEncoding() {
    std::string_view name;
    if (!Value("--encoding", &name)) return false;
    const OutputEncoding* encoding = FindEncoding(name);
    if (encoding == nullptr) return Fail("--encoding: unknown encoding '" + std::string(name) + "' (expected f32, s16, s24 or s32)");
    options_->encoding = *encoding;
    return true;
}

bool Parser::TakeRf64() {
    std::string_view name;
    if (!Value("--rf64", &name)) return false;
    static const std::pair<std::string_view, wave::Rf64Mode> kModes[] = {
        {"auto", wave::Rf64Mode::Auto}, {"always", wave::Rf64Mode::Always}, {"never", wave::Rf64Mode::Never}};
    for (const auto& [modeName, mode] : kModes) {
        if (name == modeName) {
            options_->rf64 = mode;
            return true;
        }
    }
    return Fail("--rf64: unknown mode '" + std::string(name) + "' (expected auto, always or never)");
}

bool Parser::TakeChange() {
    const int needed = attached_ ? 1 : 2;
    if (index_ + needed >= argc_) return Fail("option '--change-at' needs SECONDS and NAME=VALUE");
    const std::string_view seconds = attached_ ? *attached_ : std::string_view(argv_[++index_]);
    attached_.reset();
    const std::string_view assignment = argv_[++index_];
    TimedChange change;
    if (!ParseSeconds(seconds, &change.seconds)) {
        return Fail("--change-at: '" + std::string(seconds) + "' is not a time in seconds");
    }
    std::string reason;
    if (!ParseSetting(assignment, &change.setting, &reason)) return Fail("--change-at: " + reason);
    options_->changes.push_back(std::move(change));
    return true;
}

bool Parser::TakeLayout() {
    std::string_view name;
    if (!Value("--out-layout", &name)) return false;
    options_->outputLayout = FindOutputLayout(name);
    if (options_->outputLayout == nullptr) {
        return Fail("--out-layout: unknown layout '" + std::string(name) + "' (expected " +
                    OutputLayoutNames() + ")");
    }
    return true;
}

bool Parser::TakePeriod() {
    std::string_view text;
    if (!Value("--period-ms", &text)) return false;
    if (!ParsePeriod(text, &options_->periodMs)) {
        return Fail("--period-ms: '" + std::string(text) + "' is not a whole number from 1 to " +
                    std::to_string(kMaxPeriodMs));
    }
    return true;
}

bool Parser::TakeOption(std::string_view option) {
    if (option == "--change-at") return TakeChange();
    if (option == "--out-layout") return TakeLayout();
    if (option == "--period-ms") return TakePeriod();
    if (IsApoValueOption(option)) {
        std::string_view value;
        return Value(option, &value) && ReadApoValueOption(option, value, &options_->apo, error_);
    }
    if (option == "--output-rate") return TakeOutputRate();
    if (option == "--encoding") return TakeEncoding();
    if (option == "--rf64") return TakeRf64();
    if (option == "--no-components") return Flag(option, &options_->apo.registerComponents, false);
    if (option == "--compensate-latency") return Flag(option, &options_->compensateLatency, true);
    if (option == "--json") return Flag(option, &options_->json, true);
    if (option == "--quiet" || option == "-q") return Flag(option, &options_->quiet, true);
    if (option == "--strict") return Flag(option, &options_->strict, true);
    if (option == "--no-dither") return Flag(option, &options_->dither, false);
    if (option == "--generate") {
        return Fail("--generate takes no other arguments: lfxhost --generate LAYOUT SECONDS PATH");
    }
    return Fail("unknown option '" + std::string(option) + "' (see --help)");
}

bool Parser::TakeOperand(std::string_view operand) {
    if (operands_ == 0) options_->input = operand;
    if (operands_ == 1) options_->output = operand;
    if (++operands_ > 2) return Fail("unexpected argument '" + std::string(operand) + "' after OUTPUT.wav");
    return true;
}

bool Parser::Generate() {
    if (argc_ != 5) return Fail("--generate takes no other arguments: lfxhost --generate LAYOUT SECONDS PATH");
    const std::string_view layout = argv_[2];
    const std::string_view seconds = argv_[3];
    options_->command = Command::Generate;
    options_->generateLayout = FindOutputLayout(layout);
    if (options_->generateLayout == nullptr) {
        return Fail("--generate: unknown layout '" + std::string(layout) + "' (expected " +
                    OutputLayoutNames() + ")");
    }
    if (!ParseSeconds(seconds, &options_->generateSeconds) || options_->generateSeconds <= 0) {
        return Fail("--generate: '" + std::string(seconds) + "' is not a duration in seconds");
    }
    options_->generatePath = argv_[4];
    return true;
}

bool Parser::Run() {
    if (argc_ >= 2 && std::string_view(argv_[1]) == "--generate") return Generate();
    bool optionsEnded = false;
    for (; index_ < argc_; ++index_) {
        std::string_view arg = argv_[index_];
        if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options_->command = Command::Help;
            return true;
        }
        if (!optionsEnded && arg == "--version") {
            options_->command = Command::Version;
            return true;
        }
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // --name=value is --name value.
            const std::size_t equals = arg.find('=');
            if (arg.rfind("--", 0) == 0 && equals != std::string_view::npos) {
                attached_ = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
            }
            if (!TakeOption(arg)) return false;
            if (attached_) return Fail("option '" + std::string(arg) + "' takes no value");
        } else if (!TakeOperand(arg)) {
            return false;
        }
    }
    if (operands_ == 0) return Fail("missing INPUT.wav and OUTPUT.wav (see --help)");
    if (operands_ == 1) return Fail("missing OUTPUT.wav (see --help)");
    return true;
}

}  // namespace

const OutputEncoding* FindEncoding(std::string_view name) {
    for (const OutputEncoding& encoding : kEncodings) {
        if (name == encoding.name) return &encoding;
    }
    return nullptr;
}

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    error->clear();
    *options = Options();
    return Parser(argc, argv, options, error).Run();
}

std::string UsageText() {
    std::string text =
        "usage: lfxhost [options] INPUT.wav OUTPUT.wav\n"
        "       lfxhost --generate LAYOUT SECONDS PATH\n"
        "       lfxhost check [--apo DLL] [--clsid {CLSID}] [--json] [--seconds N]  (see lfxhost check --help)\n"
        "       lfxhost inf --apo DLL ... --out DIR   (the driver package's INF files; see lfxhost inf --help)\n"
        "       lfxhost measure [options]     (latency and response; see lfxhost measure --help)\n"
        "       lfxhost --help | --version\n"
        "\n"
        "Runs an LFX APO over a wave file the way the audio engine does: creates it, initializes it\n"
        "with a system-effects property store, negotiates the formats, locks it and calls APOProcess\n"
        "once per engine period.\n"
        "\n"
        "INPUT.wav and OUTPUT.wav may be - for standard input and output (the summary then goes to\n"
        "standard error). Input: RIFF, RF64 or Wave64; 8-bit unsigned, 16, 24 and 32-bit PCM (also 24\n"
        "bits in 32), 32 and 64-bit float, A-law, mu-law; from a file or a pipe, read to the end when a\n"
        "streaming writer left its sizes open. When the APO refuses the file's format, lfxhost converts\n"
        "as the audio engine does: to 32-bit float, mono to stereo, 5.1 side to 5.1, 7.1 wide to 7.1,\n"
        "and to the nearest rate the APO accepts (libsoxr); the summary lists each conversion.\n"
        "A file output appears only when the run succeeds, replacing the old file with its mode kept\n"
        "(a symbolic link is followed); a FIFO or device is written as a stream. Ctrl-C leaves\n"
        "everything as it was (exit status 130, 143 for SIGTERM).\n"
        "\n"
        "options (--name=value is the same as --name value):\n"
        "  --apo PATH            the APO module to load (Windows build; default ZAVOLFXAPO.dll\n"
        "                        beside the program)\n"
        "  --clsid {CLSID}       the APO's class id (default {CEDCD345-8C2C-4928-B8C9-AE867372A7CF})\n"
        "  --no-components       do not register the reference effect components\n"
        "  --set NAME=VALUE      a setting in the system-effects property store (repeatable)\n"
        "  --settings FILE       settings from FILE: one NAME=VALUE a line, # starts a comment line\n"
        "                        (repeatable; --set values override them)\n"
        "  --change-at SECONDS NAME=VALUE\n"
        "                        changes a setting when the stream reaches SECONDS, and notifies the\n"
        "                        APO on the notification thread (repeatable)\n"
        "  --out-layout LAYOUT   stereo, quad, 5.1 or 7.1 (default stereo)\n"
        "  --period-ms MS        the engine period, 1 to 1000 ms (default 10)\n"
        "  --compensate-latency  drop the APO's latency from the start of the output and flush its\n"
        "                        tail with silence, so the output lines up with the input\n"
        "  --strict              refuse an input format the APO does not accept as it is, instead of\n"
        "                        converting it (for testing a module's negotiation)\n"
        "  --output-rate HZ      resample the output to HZ (default: the rate the APO processed at)\n"
        "  --encoding ENC        f32 (default), s16, s24 or s32; integer output is clipped to full\n"
        "                        scale (counted in the summary) with TPDF dither for s16 and s24\n"
        "  --no-dither           round s16 and s24 output without dither\n"
        "  --rf64 MODE           auto (default: RF64 once the output passes 4 GiB), always, or never\n"
        "                        (refuse such outputs before any work)\n"
        "  --json                print the summary as JSON\n"
        "  -q, --quiet           print no summary and no progress\n"
        "  --generate LAYOUT SECONDS PATH\n"
        "                        write a 48000 Hz test signal of that layout and length\n"
        "  -h, --help            print this text\n"
        "  --version             print the program's version\n"
        "\n"
        "examples:\n"
        "  ffmpeg -i song.flac -f wav - | lfxhost - - | ffplay -f wav -\n"
        "  lfxhost mono-96k.wav out.wav          # mono 96 kHz: given to the APO as stereo 48000 Hz\n"
        "  lfxhost --rf64=always --encoding s24 hour-7.1.wav out.wav\n"
        "\n"
        "settings (NAME):\n";
    for (int i = 0; i < SettingKeyCount(); ++i) {
        const SettingKey& key = SettingKeys()[i];
        text += std::string("  ") + key.name + (key.type == VT_UI4 ? "  (number)\n" : "  (text)\n");
    }
    text += "\nexit status: 0 on success, 1 when the run fails, 2 for a usage error, 130 (143) when\n"
            "interrupted by SIGINT (SIGTERM)\n";
    return text;
}

std::string VersionText() { return std::string("lfxhost ") + kVersion + "\n"; }

}  // namespace lfxhost
