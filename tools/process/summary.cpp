/*
 * Turns a finished run's Summary into its closing report, either as labelled lines of text or as
 * one JSON object. Both formatters only read the struct and share the helpers for duration,
 * latency, period share and channel names, so their derived figures agree apart from rounding. Two
 * rates run through the arithmetic: periods and pre-roll are counted at sampleRate, written frames
 * at outputRate, where 0 stands for sampleRate. The text leaves out lines that have nothing to
 * tell, while the JSON keeps every key it has and is the only form that carries the warnings.
 */
#include "tools/process/summary.h"

#include <cmath>
#include <cstdio>

#include "tools/json_text.h"

namespace lfxhost {
namespace {

// The index is the bit number in the channel mask, so the order must not change: bit 0 is FL, bit
// 3 is LFE, bit 17 is TBR.
const char* const kPositionNames[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC",
                                      "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
constexpr int kPositionCount = static_cast<int>(sizeof kPositionNames / sizeof kPositionNames[0]);

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf, not
// written past the buffer.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The number format and both infinity strings are seven characters wide, which keeps the columns
// of ChannelTable aligned. A silent channel's level is minus infinity, so that case is ordinary.
std::string Dbfs(double value) {
    if (std::isfinite(value)) return WithoutMinusZero(Printf("%7.2f", value));
    return value > 0 ? "    inf" : "   -inf";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : "; ") + items[i];
    return text;
}

// An HNSTIME counts units of 100 ns, 10000 to the millisecond: 100000 gives 10.0 ms.
double LatencyMs(const Summary& summary) {
    return static_cast<double>(summary.latencyHns) / 10000.0;
}

// The output's length: its frames at its own rate.
double Seconds(const Summary& summary) {
    // The frames are counted after any rate conversion, so dividing by the APO's rate would give a
    // wrong length: 96000 frames at an output rate of 48000 last 2 s, whatever sampleRate is.
    const std::uint32_t rate = summary.outputRate != 0 ? summary.outputRate : summary.sampleRate;
    return rate == 0 ? 0.0 : static_cast<double>(summary.frames) / rate;
}

std::uint32_t OutputRate(const Summary& s) { return s.outputRate != 0 ? s.outputRate : s.sampleRate; }

// One count when the output has the input's frames at its rate; both with their rates otherwise.
std::string FramesText(const Summary& s) {
    // Equal counts alone are not enough: the same number of frames at another rate is another
    // duration, so both rates must match too.
    if (s.inputFrames == s.frames && s.inputRate == OutputRate(s)) return std::to_string(s.frames);
    return std::to_string(s.inputFrames) + " in at " + std::to_string(s.inputRate) + " Hz, " +
           std::to_string(s.frames) + " out at " + std::to_string(OutputRate(s)) + " Hz";
}

// PeriodShare gives a fraction, shown here as a percentage. With 480 frames at 48000 Hz, a cost of
// 100 us reads "median 100.0 us (1.00%)".
std::string CostText(const Summary& s, const char* label, double microseconds) {
    return std::string(label) + " " + Printf("%.1f us", microseconds) + " (" +
           Printf("%.2f%%", 100.0 * PeriodShare(s, microseconds)) + ")";
}

std::string ChangesText(const Summary& s) {
    std::string text = "changes:    " + std::to_string(s.changesDelivered);
    // With 3 of 3 the line reads "3 delivered"; with 2 of 3 it gives both counts and the
    // explanation.
    if (s.changesDelivered == s.changesRequested) return text + " delivered\n";
    return text + " of " + std::to_string(s.changesRequested) +
           " delivered (stored, but no notification client was registered)\n";
}

std::string RunText(const Summary& s) {
    if (!s.wholeFile) return "run:        the engine stream, from the APO's start: no pre-roll, latency not compensated\n";
    // Pre-roll is silence fed to the APO, so its frames convert at sampleRate and not at the
    // output's rate: 480 frames at 48000 Hz are 10.000 ms. An unset rate gives 0 instead of a
    // division by zero.
    const double ms = s.sampleRate == 0 ? 0.0 : 1000.0 * static_cast<double>(s.preRollFrames) / s.sampleRate;
    return "run:        the whole file: " + std::to_string(s.preRollFrames) + " frames" + Printf(" (%.3f ms)", ms) +
           " of silence pre-rolled" + (s.preRollProbed ? " (the APO's start, found by a probe)" : " (--pre-roll)") +
           ", latency compensated\n";
}

std::string ChannelTable(const Summary& s) {
    // ChannelNames returns exactly as many names as it is asked for, so names[c] exists for each
    // channel even when the mask has too few bits.
    const std::vector<std::string> names = ChannelNames(s.outputMask, s.channels.size());
    std::string text = "channel   peak dBFS   RMS dBFS\n";
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
        char line[96];
        // The widths before each level add up so that it starts under its heading: the peak at
        // column 10 and the RMS at column 22, counted from 0. Changing the heading or a width
        // means changing the other.
        std::snprintf(line, sizeof line, "%3u %-4s  %s     %s\n", static_cast<unsigned>(c), names[c].c_str(),
                      Dbfs(s.channels[c].peakDbfs).c_str(), Dbfs(s.channels[c].rmsDbfs).c_str());
        text += line;
    }
    return text;
}

}  // namespace

double RealTimeFactor(const Summary& summary) {
    // An unset or zero time gives 0, not an infinite factor. Otherwise 60 s of output made in 0.5
    // s gives 120.
    if (summary.processingSeconds <= 0.0) return 0.0;
    return Seconds(summary) / summary.processingSeconds;
}

double PeriodShare(const Summary& summary, double microseconds) {
    if (summary.sampleRate == 0 || summary.periodFrames == 0) return 0.0;
    // Starting with 1e6 makes the whole expression floating point, so the integer fields neither
    // truncate nor overflow: 480 frames at 48000 Hz give 10000 us, of which 250 us is 0.025.
    const double periodUs = 1e6 * summary.periodFrames / summary.sampleRate;
    return microseconds / periodUs;
}

// Channels take the set bits of the mask from the lowest up. Surplus bits are ignored and channels
// left without a bit are named "-": mask 0x3 gives FL, FR, - for three channels and only FL for
// one.
std::vector<std::string> ChannelNames(DWORD mask, std::size_t channels) {
    std::vector<std::string> names;
    for (int position = 0; position < kPositionCount && names.size() < channels; ++position) {
        if ((mask & (1u << position)) != 0) names.emplace_back(kPositionNames[position]);
    }
    while (names.size() < channels) names.emplace_back("-");
    return names;
}

std::string FormatSummaryText(const Summary& s) {
    std::string text;
    text += "input:      " + s.inputPath + ", " + s.inputFormat + "\n";
    // The format handed to the APO is shown only when it came from a conversion; the JSON gives it
    // in either case.
    if (!s.conversions.empty()) {
        text += "converted:  " + Joined(s.conversions) + "; given to the APO as " + s.apoInputFormat + "\n";
    }
    text += "output:     " + s.outputPath + ", " + s.outputFormat + "\n";
    if (!s.outputConversions.empty()) text += "written as: " + Joined(s.outputConversions) + "\n";
    text += "frames:     " + FramesText(s) + Printf(" (%.3f s)\n", Seconds(s));
    // The period belongs to the APO, so its milliseconds use sampleRate even when the output has
    // another rate.
    text += "period:     " + std::to_string(s.periodFrames) + " frames" +
            Printf(" (%.3f ms), ", s.sampleRate == 0 ? 0.0 : 1000.0 * s.periodFrames / s.sampleRate) +
            std::to_string(s.periods) + (s.periods == 1 ? " call" : " calls") + " of APOProcess\n";
    text += RunText(s);
    text += "latency:    " + std::to_string(s.latencyFrames) + " frames" + Printf(" (%.3f ms)", LatencyMs(s)) +
            (s.latencyCompensated ? ", compensated\n" : ", not compensated\n");
    text += "real-time factor: " + Printf("%.1f", RealTimeFactor(s)) + " (output duration / wall time of the run, " +
            Printf("%.3f s)\n", s.processingSeconds);
    text += "APOProcess: " + CostText(s, "median", s.costMedianUs) + ", " + CostText(s, "99th percentile", s.costP99Us) +
            ", " + CostText(s, "max", s.costMaxUs) + " of the period\n";
    text += "kernels:    " + s.instructionSet + "\n";
    if (s.changesRequested > 0) text += ChangesText(s);
    text += ChannelTable(s);
    // One non-finite sample on either side brings up the line with both counts, so a reader can
    // tell whether the input already held them.
    if (s.nonFiniteSamples > 0 || s.inputNonFiniteSamples > 0) {
        text += "non-finite samples: " + std::to_string(s.inputNonFiniteSamples) + " in the input, " +
                std::to_string(s.nonFiniteSamples) + " in the output\n";
    }
    text += "clipped samples (|x| > 1" + std::string(s.integerOutput ? ", clamped in the output" : "") +
            "): " + std::to_string(s.clippedSamples) + "\n";
    return text;
}

// Builds the object by hand: each member brings its own trailing comma except changesDelivered, so
// a member added after it must move that comma. Free text goes through JsonString or JsonList,
// which quote it; the literals written here need no escaping.
std::string FormatSummaryJson(const Summary& s) {
    const std::vector<std::string> names = ChannelNames(s.outputMask, s.channels.size());
    std::string channels;
    // The separator goes before each entry but the first, so no channels give an empty array.
    for (std::size_t c = 0; c < s.channels.size(); ++c) {
        channels += std::string(c == 0 ? "" : ", ") + "{\"name\": " + JsonString(names[c]) +
                    ", \"peakDbfs\": " + JsonNumber(s.channels[c].peakDbfs, 2) +
                    ", \"rmsDbfs\": " + JsonNumber(s.channels[c].rmsDbfs, 2) +
                    ", \"nonFinite\": " + std::to_string(s.channels[c].nonFinite) + "}";
    }
    std::string text = "{\n";
    text += "  \"input\": {\"path\": " + JsonString(s.inputPath) + ", \"format\": " + JsonString(s.inputFormat) +
            ", \"frames\": " + std::to_string(s.inputFrames) + ", \"sampleRate\": " + std::to_string(s.inputRate) +
            ", \"apoFormat\": " + JsonString(s.apoInputFormat) + ", \"conversions\": " + JsonList(s.conversions) +
            "},\n";
    text += "  \"output\": {\"path\": " + JsonString(s.outputPath) + ", \"format\": " + JsonString(s.outputFormat) +
            ", \"frames\": " + std::to_string(s.frames) + ", \"sampleRate\": " + std::to_string(OutputRate(s)) +
            ", \"channelMask\": " + std::to_string(s.outputMask) +
            ", \"conversions\": " + JsonList(s.outputConversions) + "},\n";
    text += "  \"warnings\": " + JsonList(s.warnings) + ",\n";
    text += "  \"frames\": " + std::to_string(s.frames) + ",\n";
    text += "  \"sampleRate\": " + std::to_string(s.sampleRate) + ",\n";
    // Writes the rate in effect, so a reader need not know that 0 in the struct means the APO's
    // rate.
    text += "  \"outputRate\": " + std::to_string(s.outputRate != 0 ? s.outputRate : s.sampleRate) + ",\n";
    text += "  \"periodFrames\": " + std::to_string(s.periodFrames) + ",\n";
    text += "  \"periods\": " + std::to_string(s.periods) + ",\n";
    text += "  \"latency\": {\"hns\": " + std::to_string(s.latencyHns) + ", \"frames\": " +
            std::to_string(s.latencyFrames) + ", \"ms\": " + JsonNumber(LatencyMs(s), 4) +
            ", \"compensated\": " + (s.latencyCompensated ? "true" : "false") + "},\n";
    text += std::string("  \"run\": {\"mode\": ") + (s.wholeFile ? "\"whole file\"" : "\"engine stream\"") +
            ", \"preRollFrames\": " + std::to_string(s.preRollFrames) +
            ", \"preRollProbed\": " + (s.preRollProbed ? "true" : "false") + "},\n";
    text += "  \"processingSeconds\": " + JsonNumber(s.processingSeconds, 6) + ",\n";
    text += "  \"realTimeFactor\": " + JsonNumber(RealTimeFactor(s), 2) + ",\n";
    text += "  \"apoProcessMicroseconds\": {\"median\": " + JsonNumber(s.costMedianUs, 3) +
            ", \"p99\": " + JsonNumber(s.costP99Us, 3) + ", \"max\": " + JsonNumber(s.costMaxUs, 3) + "},\n";
    // These are fractions, unlike the percentages in the text: 0.025 here is 2.50% there.
    text += "  \"apoProcessPeriodShare\": {\"median\": " + JsonNumber(PeriodShare(s, s.costMedianUs), 6) +
            ", \"p99\": " + JsonNumber(PeriodShare(s, s.costP99Us), 6) +
            ", \"max\": " + JsonNumber(PeriodShare(s, s.costMaxUs), 6) + "},\n";
    text += "  \"instructionSet\": " + JsonString(s.instructionSet) + ",\n";
    text += "  \"channels\": [" + channels + "],\n";
    text += "  \"clippedSamples\": " + std::to_string(s.clippedSamples) + ",\n";
    text += "  \"nonFiniteSamples\": " + std::to_string(s.nonFiniteSamples) + ",\n";
    text += "  \"inputNonFiniteSamples\": " + std::to_string(s.inputNonFiniteSamples) + ",\n";
    text += "  \"changesRequested\": " + std::to_string(s.changesRequested) + ",\n";
    text += "  \"changesDelivered\": " + std::to_string(s.changesDelivered) + "\n";
    text += "}\n";
    return text;
}

}  // namespace lfxhost
