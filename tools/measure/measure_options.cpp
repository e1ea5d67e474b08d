#include "tools/measure/measure_options.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <optional>
#include <string_view>

#include "tools/module_options.h"

namespace lfxhost::measure {
namespace {

constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 384000;
constexpr std::uint32_t kMaxPeriodMs = 1000;
constexpr double kMaxSweepSeconds = 60.0;
constexpr double kMaxSettleSeconds = 10.0;
constexpr double kMaxChangeSeconds = 60.0;

bool ParseNumber(std::string_view text, double* number) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return false;
    *number = value;
    return true;
}

bool ParseWhole(std::string_view text, std::uint32_t* number) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
    *number = value;
    return true;
}

// The input layouts: every common layout by name, mono to 7.1.
const SpeakerLayout* FindInputLayout(std::string_view name) {
    for (int i = 0; i < CommonLayoutCount(); ++i) {
        if (name == CommonLayouts()[i].name) return &CommonLayouts()[i];
    }
    return nullptr;
}

std::string InputLayoutNames() {
    std::string names;
    for (int i = 0; i < CommonLayoutCount(); ++i) {
        names += (i == 0 ? "" : i + 1 == CommonLayoutCount() ? " or " : ", ") + std::string("'") +
                 CommonLayouts()[i].name + "'";
    }
    return names;
}

class Parser {
public:
    Parser(int argc, const char* const* argv, MeasureOptions* options, std::string* error)
        : argc_(argc), argv_(argv), options_(options), error_(error) {}

    bool Run() {
        for (index_ = 1; index_ < argc_; ++index_) {
            std::string_view arg = argv_[index_];
            if (arg == "--help" || arg == "-h") {
                options_->help = true;
                return true;
            }
            // --name=value is --name value.
            const std::size_t equals = arg.find('=');
            if (arg.rfind("--", 0) == 0 && equals != std::string_view::npos) {
                attached_ = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
            }
            if (!TakeOption(arg)) return false;
            if (attached_) return Fail("option '" + std::string(arg) + "' takes no value");
        }
        return SweepCoversAPeriod();
    }

private:
    bool Fail(std::string text) {
        *error_ = std::move(text);
        return false;
    }
    bool Value(std::string_view option, std::string_view* value) {
        if (attached_) {
            *value = *attached_;
            attached_.reset();
            return true;
        }
        if (index_ + 1 >= argc_) return Fail("option '" + std::string(option) + "' needs a value");
        *value = argv_[++index_];
        return true;
    }
    // A time in seconds from `low` (included or not) to `high`, the value of `option`; with
    // `given`, also the value as it was written.
    bool Seconds(std::string_view option, double low, double high, bool lowIncluded, double* seconds,
                 std::string_view* given = nullptr) {
        std::string_view text;
        if (!Value(option, &text)) return false;
        if (given != nullptr) *given = text;
        double value = 0;
        if (!ParseNumber(text, &value) || value > high || value < low || (!lowIncluded && value == low)) {
            char range[96];
            std::snprintf(range, sizeof range, "%s %g to %g", lowIncluded ? "from" : "above", low, high);
            return Fail(std::string(option) + ": '" + std::string(text) + "' is not a number of seconds " + range);
        }
        *seconds = value;
        return true;
    }

    // A sweep must last at least one engine period. Below half a frame it has no frame at all
    // and every band would read silent; a few frames from 10 Hz to the Nyquist frequency sound
    // no band either. --period-ms may come after it, so the rule waits for the whole line.
    bool SweepCoversAPeriod() {
        if (options_->sweepSeconds >= options_->periodMs / 1000.0) return true;
        return Fail("--sweep-seconds: '" + std::string(sweepText_) + "' is shorter than one period (" +
                    std::to_string(options_->periodMs) + " ms, see --period-ms)");
    }

    bool TakeOption(std::string_view option);
    bool TakeChange();
    bool TakeLayout(std::string_view option, const SpeakerLayout** layout);
    bool TakeWhole(std::string_view option, std::uint32_t low, std::uint32_t high, std::uint32_t* number);
    bool TakeLevel();

    int argc_;
    const char* const* argv_;
    MeasureOptions* options_;
    std::string* error_;
    int index_ = 1;
    // The value of a --name=value argument until the option takes it.
    std::optional<std::string_view> attached_;
    // --sweep-seconds as it was given, for the message when it is too short.
    std::string_view sweepText_ = "2";
};

bool Parser::TakeChange() {
    TimedChange change;
    if (!Seconds("--change-at", 0.0, kMaxChangeSeconds, false, &change.seconds)) return false;
    std::string_view assignment;
    if (!Value("--change-at", &assignment)) return false;
    std::string reason;
    if (!ParseSetting(assignment, &change.setting, &reason)) return Fail("--change-at: " + reason);
    options_->changes.push_back(std::move(change));
    return true;
}

bool Parser::TakeLayout(std::string_view option, const SpeakerLayout** layout) {
    std::string_view name;
    if (!Value(option, &name)) return false;
    const bool input = option == "--in-layout";
    *layout = input ? FindInputLayout(name) : FindOutputLayout(name);
    if (*layout == nullptr) {
        return Fail(std::string(option) + ": unknown layout '" + std::string(name) + "' (expected " +
                    (input ? InputLayoutNames() : OutputLayoutNames()) + ")");
    }
    return true;
}

bool Parser::TakeWhole(std::string_view option, std::uint32_t low, std::uint32_t high, std::uint32_t* number) {
    std::string_view text;
    if (!Value(option, &text)) return false;
    if (!ParseWhole(text, number) || *number < low || *number > high) {
        return Fail(std::string(option) + ": '" + std::string(text) + "' is not a whole number from " +
                    std::to_string(low) + " to " + std::to_string(high));
    }
    return true;
}

bool Parser::TakeLevel() {
    std::string_view text;
    if (!Value("--level", &text)) return false;
    if (!ParseNumber(text, &options_->levelDbfs) || options_->levelDbfs > 0.0 || options_->levelDbfs < -60.0) {
        return Fail("--level: '" + std::string(text) + "' is not a level in dBFS from -60 to 0");
    }
    return true;
}

bool Parser::TakeOption(std::string_view option) {
    if (option == "--change-at") return TakeChange();
    if (option == "--in-layout") return TakeLayout(option, &options_->inputLayout);
    if (option == "--out-layout") return TakeLayout(option, &options_->outputLayout);
    if (option == "--rate") return TakeWhole(option, kMinRate, kMaxRate, &options_->sampleRate);
    if (option == "--period-ms") return TakeWhole(option, 1, kMaxPeriodMs, &options_->periodMs);
    if (option == "--level") return TakeLevel();
    if (option == "--sweep-seconds") {
        return Seconds(option, 0.0, kMaxSweepSeconds, true, &options_->sweepSeconds, &sweepText_);
    }
    if (option == "--settle-seconds") return Seconds(option, 0.0, kMaxSettleSeconds, true, &options_->settleSeconds);
    if (IsApoValueOption(option)) {
        std::string_view value;
        return Value(option, &value) && ReadApoValueOption(option, value, &options_->apo, error_);
    }
    if (option == "--plot") {
        std::string_view path;
        if (!Value(option, &path)) return false;
        options_->plotPath = path;
        return true;
    }
    if (option == "--no-components") {
        options_->apo.registerComponents = false;
        return true;
    }
    if (option == "--json") {
        options_->json = true;
        return true;
    }
    if (!option.empty() && option[0] == '-') return Fail("unknown option '" + std::string(option) + "' (see lfxhost measure --help)");
    return Fail("unexpected argument '" + std::string(option) + "'; the verb reads and writes no wave file");
}

}  // namespace

bool ParseMeasureOptions(int argc, const char* const* argv, MeasureOptions* options, std::string* error) {
    error->clear();
    *options = MeasureOptions();
    if (!Parser(argc, argv, options, error).Run()) return false;
    // The picture on standard output takes the place of the report, so the two cannot both go there.
    if (!options->help && options->json && options->plotPath == "-") {
        *error = "--plot - writes the picture instead of the report; --json has nowhere to go";
        return false;
    }
    return true;
}

std::string MeasureUsageText() {
    return "usage: lfxhost measure [options]\n"
           "\n"
           "Measures an LFX APO with test signals of its own, each run on a fresh object the way the\n"
           "audio engine runs it: an impulse for the latency, beside what GetLatency reports; a\n"
           "logarithmic sweep for the magnitude response of every output channel from 20 Hz to the\n"
           "Nyquist frequency and its gain at 1 kHz; and, for each --change-at, a steady tone for the\n"
           "level envelope around the change: the fade down, the silent hold and the fade up. Every\n"
           "input channel gets the same signal.\n"
           "\n"
           "options:\n"
           "  --apo PATH            the APO module to load (Windows build; default ZAVOLFXAPO.dll\n"
           "                        beside the program)\n"
           "  --clsid {CLSID}       the APO's class id (default {CEDCD345-8C2C-4928-B8C9-AE867372A7CF})\n"
           "  --no-components       do not register the reference effect components\n"
           "  --set NAME=VALUE      a setting in the system-effects property store (repeatable)\n"
           "  --settings FILE       settings from FILE: one NAME=VALUE a line (repeatable; --set values\n"
           "                        override them)\n"
           "  --change-at SECONDS NAME=VALUE\n"
           "                        changes a setting SECONDS into the tone and reports the level\n"
           "                        envelope around it (repeatable); a time inside the APO's start-up\n"
           "                        is warned of (ZAVOLFX: 3072 frames of silence, then a 100 ms\n"
           "                        fade-up; 0.164 s at 48000 Hz)\n"
           "  --in-layout LAYOUT    mono, stereo, quad, surround, 5.1, '5.1 side' or 7.1 (default stereo)\n"
           "  --out-layout LAYOUT   stereo, quad, 5.1 or 7.1 (default stereo)\n"
           "  --rate HZ             the stream's frame rate, 8000 to 384000 (default 48000)\n"
           "  --period-ms MS        the engine period, 1 to 1000 ms (default 10)\n"
           "  --level DBFS          level of the test signals, -60 to 0 (default -20)\n"
           "  --sweep-seconds S     length of the sweep, at least one period (default 2)\n"
           "  --settle-seconds S    silence before the impulse and the sweep (default 0.5); less than\n"
           "                        the APO's start-up is warned of\n"
           "  --plot FILE.svg       draw the response curves and the envelopes into one SVG picture;\n"
           "                        - writes it to standard output instead of the report\n"
           "  --json                print the results as JSON\n"
           "  -h, --help            print this text\n"
           "\n"
           "exit status: 0 on success, 1 when a run fails, 2 for a usage error\n";
}

}  // namespace lfxhost::measure
