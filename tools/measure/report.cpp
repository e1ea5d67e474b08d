/*
 * Builds the two forms of a finished Measurement, text for people and a JSON object, by appending
 * to one string from top to bottom. The text form samples the response at a short list of
 * frequencies, interpolating between the measured points, while the JSON form lists the measured
 * points themselves. Both take the wording of layouts and settings from the same helpers, so a
 * change there shows in both. Frame counts become seconds or milliseconds through the
 * measurement's own sample rate, which therefore must not be zero. No state is kept between calls.
 */
#include "tools/measure/report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tools/audio_format.h"
#include "tools/json_text.h"
#include "tools/process/summary.h"
#include "tools/wide_string.h"

namespace lfxhost::measure {
namespace {

// The frequencies of the text report's table; those at or above the Nyquist frequency are left
// out, and the Nyquist frequency closes the table.
constexpr double kTableHz[] = {20, 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 31500, 63000, 125000};

// Formats into a fixed buffer, and vsnprintf cuts the result at 255 characters. Text of unknown
// length, such as a setting's value, is therefore joined with + outside this call.
std::string Printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A gain for the table: "silent" at the floor, and no minus sign on a rounded zero.
std::string GainText(double db) {
    // Two spaces and the word make eight characters, the width of the number below, so silent
    // channels stay in their column.
    if (db <= kSilentDb) return "  silent";
    return Printf("%+8.2f", std::fabs(db) < 0.005 ? 0.0 : db);
}

// The cast comes before the division, so fractions survive: 500 frames at 48000 Hz give 10.4 ms.
std::string Milliseconds(std::uint64_t frames, std::uint32_t rate) {
    return Printf("%.1f ms", 1000.0 * static_cast<double>(frames) / rate);
}

// A channel's gain at `hz`, interpolated between the neighbouring points on the logarithmic axis.
double GainAt(const Response& response, std::size_t channel, double hz) {
    // Needs at least one point, with the frequencies rising.
    const std::vector<double>& f = response.frequencies;
    const std::vector<double>& db = response.channelsDb[channel];
    if (hz <= f.front()) return db.front();
    if (hz >= f.back()) return db.back();
    // The two returns above leave hz strictly inside the range, so `above`, the first point higher
    // than hz, is at least 1 and both neighbours exist.
    const auto above = static_cast<std::size_t>(std::upper_bound(f.begin(), f.end(), hz) - f.begin());
    // The share is a ratio of logarithms: between points at 1000 and 4000 Hz, 2000 Hz lies halfway
    // (0.5), so gains of -2 and -4 dB give -3 dB.
    const double share = std::log(hz / f[above - 1]) / std::log(f[above] / f[above - 1]);
    return db[above - 1] + share * (db[above] - db[above - 1]);
}

std::vector<double> TableFrequencies(std::uint32_t rate) {
    std::vector<double> frequencies;
    for (double hz : kTableHz) {
        // Strictly below, because half the rate is added after the loop: at 32000 Hz the table's
        // 16000 would otherwise appear twice. At 48000 Hz the rows run from 20 to 16000, then
        // 24000.
        if (hz < rate / 2.0) frequencies.push_back(hz);
    }
    frequencies.push_back(rate / 2.0);
    return frequencies;
}

// A mask without a layout name is shown in hexadecimal, so the report still identifies it.
std::string LayoutText(DWORD mask) {
    const char* name = LayoutName(mask);
    return name != nullptr ? name : Printf("mask 0x%lX", static_cast<unsigned long>(mask));
}

// `format` has to return a std::string, since the separator before it is a plain character
// pointer. An empty vector gives "[]".
template <typename T, typename Format>
std::string JsonList(const std::vector<T>& values, Format format) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ", ") + format(values[i]);
    return out + "]";
}

std::string ChangeLine(const ChangeMeasurement& change, std::uint32_t rate) {
    std::string text = Printf("change at %.3f s, ", change.change.seconds) + ChangeText(change.change) + ":\n";
    // The phases are frame positions and each length is the difference of two neighbours, so they
    // must be in the order downStart, holdStart, holdEnd, upEnd. At 48000 Hz, a downStart of 48000
    // and a holdStart of 48480 print as 480 frames (10.0 ms) from 1.0000 s.
    const FadePhases& p = change.phases;
    if (!p.found) return text + "  no silent hold after the change: the output was not faded\n";
    text += "  fade down " + std::to_string(p.holdStart - p.downStart) + " frames (" +
            Milliseconds(p.holdStart - p.downStart, rate) + Printf(") from %.4f s", static_cast<double>(p.downStart) / rate) +
            ", silent " + std::to_string(p.holdEnd - p.holdStart) + " frames (" + Milliseconds(p.holdEnd - p.holdStart, rate) +
            "), fade up " + std::to_string(p.upEnd - p.holdEnd) + " frames (" + Milliseconds(p.upEnd - p.holdEnd, rate) + ")\n";
    // The ratio has a finite logarithm only when both levels are above zero, so a change from or
    // to silence gets no such line. Going from 0.1 to 0.05 prints -6.02 dB.
    if (p.levelBefore > 0.0 && p.levelAfter > 0.0) {
        text += Printf("  level after the change %+.2f dB against before\n", 20.0 * std::log10(p.levelAfter / p.levelBefore));
    }
    return text;
}

std::string ChangeJson(const ChangeMeasurement& change, std::uint32_t rate) {
    const FadePhases& p = change.phases;
    std::string text = "{\"seconds\": " + JsonNumber(change.change.seconds, 6) +
                       ", \"setting\": " + JsonString(ChangeText(change.change)) +
                       ", \"faded\": " + (p.found ? "true" : "false");
    // The phase keys exist only for a fade that was found, so a reader has to look at "faded"
    // first.
    if (p.found) {
        // Each piece brings its own leading comma, so pieces can be chained after any earlier key.
        const auto frames = [&](const char* name, std::uint64_t count) {
            return std::string(", \"") + name + "\": {\"frames\": " + std::to_string(count) +
                   ", \"ms\": " + JsonNumber(1000.0 * static_cast<double>(count) / rate, 3) + "}";
        };
        text += ", \"fadeStartSeconds\": " + JsonNumber(static_cast<double>(p.downStart) / rate, 6);
        text += frames("fadeDown", p.holdStart - p.downStart) + frames("hold", p.holdEnd - p.holdStart) +
                frames("fadeUp", p.upEnd - p.holdEnd);
        // NAN stands for a ratio that does not exist; the key is written all the same, where the
        // text report drops its line.
        const double after = p.levelBefore > 0.0 && p.levelAfter > 0.0 ? 20.0 * std::log10(p.levelAfter / p.levelBefore) : NAN;
        text += ", \"levelChangeDb\": " + JsonNumber(after, 3);
    }
    return text + "}";
}

}  // namespace

// The key must be set, as its type picks the field: VT_UI4 prints `number` in decimal, any other
// type prints `text`.
std::string ChangeText(const TimedChange& change) {
    const Setting& s = change.setting;
    return std::string(s.key->name) + "=" + (s.key->type == VT_UI4 ? std::to_string(s.number) : Utf8(s.text));
}

std::string LatencyVerdict(const Measurement& m) {
    if (!m.arrival.found) return "no impulse came out";
    // Both counts are made signed before subtracting, so an early impulse gives a negative
    // difference instead of wrapping: 480 measured against 512 reported is "32 frames earlier".
    // There is no tolerance; one frame apart already differs.
    const auto measured = static_cast<long long>(m.arrival.delayFrames);
    const auto reported = static_cast<long long>(m.reportedLatencyFrames);
    if (measured == reported) return "matches";
    return Printf("DIFFERS: the impulse came %lld frames %s", std::llabs(measured - reported),
                  measured > reported ? "later" : "earlier");
}

std::string FormatMeasurementText(const Measurement& m) {
    // The loops below index the names, spotDb and channelsDb up to outputChannels, so each must
    // hold that many entries.
    const std::vector<std::string> names = ChannelNames(m.outputMask, m.outputChannels);
    std::string text = "APO:        " + GuidText(m.clsid) + "\n";
    text += "stream:     " + LayoutText(m.inputMask) + " in, " + LayoutText(m.outputMask) + " out, " +
            std::to_string(m.sampleRate) + " Hz, " + std::to_string(m.periodMs) + " ms periods; test signals at " +
            Printf("%g dBFS on every input channel\n", m.levelDbfs);
    text += "latency:    ";
    if (m.arrival.found) {
        text += "impulse " + std::to_string(m.arrival.delayFrames) + " frames (" +
                Printf("%.3f ms", 1000.0 * static_cast<double>(m.arrival.delayFrames) / m.sampleRate) + ")";
    } else {
        text += "impulse not found";
    }
    text += ", GetLatency " + std::to_string(m.reportedLatencyFrames) + " frames (" + std::to_string(m.reportedLatencyHns) +
            " hns): " + LatencyVerdict(m) + "\n";
    text += "gain 1 kHz:";
    for (std::size_t c = 0; c < m.outputChannels; ++c) text += " " + names[c] + " " + GainText(m.response.spotDb[c]).substr(2) + " dB";
    text += "\nresponse, dB:\n        Hz";
    // A space and eight characters per channel, like the gain rows below, after a ten-character
    // frequency column.
    for (std::size_t c = 0; c < m.outputChannels; ++c) text += Printf(" %8s", names[c].c_str());
    text += "\n";
    for (double hz : TableFrequencies(m.sampleRate)) {
        text += Printf("%10g", hz);
        for (std::size_t c = 0; c < m.outputChannels; ++c) {
            text += ' ';
            text += GainText(GainAt(m.response, c, hz));
        }
        text += "\n";
    }
    for (const ChangeMeasurement& change : m.changes) text += ChangeLine(change, m.sampleRate);
    return text;
}

std::string FormatMeasurementJson(const Measurement& m) {
    const std::vector<std::string> names = ChannelNames(m.outputMask, m.outputChannels);
    // Silence has no gain in dB: null.
    const auto db = [](double value) { return value <= kSilentDb ? std::string("null") : JsonNumber(value, 3); };
    std::string text = "{\n";
    text += "  \"apo\": " + JsonString(GuidText(m.clsid)) + ",\n";
    text += "  \"input\": {\"layout\": " + JsonString(LayoutText(m.inputMask)) + ", \"mask\": " + std::to_string(m.inputMask) + "},\n";
    text += "  \"output\": {\"layout\": " + JsonString(LayoutText(m.outputMask)) + ", \"mask\": " +
            std::to_string(m.outputMask) + ", \"channels\": " + JsonList(names, JsonString) + "},\n";
    text += "  \"sampleRate\": " + std::to_string(m.sampleRate) + ",\n";
    text += "  \"periodMs\": " + std::to_string(m.periodMs) + ",\n";
    text += "  \"levelDbfs\": " + JsonNumber(m.levelDbfs, 2) + ",\n";
    // "matches" is also false when no impulse was found; a null measuredFrames tells that case
    // from a real difference. The comparison repeats the one in LatencyVerdict, so the two have to
    // change together.
    text += "  \"latency\": {\"measuredFrames\": " + (m.arrival.found ? std::to_string(m.arrival.delayFrames) : "null") +
            ", \"getLatencyHns\": " + std::to_string(m.reportedLatencyHns) +
            ", \"getLatencyFrames\": " + std::to_string(m.reportedLatencyFrames) +
            ", \"matches\": " + (m.arrival.found && m.arrival.delayFrames == m.reportedLatencyFrames ? "true" : "false") + "},\n";
    text += "  \"gainAt1kHzDb\": " + JsonList(m.response.spotDb, db) + ",\n";
    text += "  \"response\": {\"frequencies\": " + JsonList(m.response.frequencies, [](double hz) { return JsonNumber(hz, 2); }) +
            ",\n    \"db\": [";
    // One array per channel, each running parallel to "frequencies".
    for (std::size_t c = 0; c < m.response.channelsDb.size(); ++c) {
        text += std::string(c == 0 ? "" : ",\n           ") + JsonList(m.response.channelsDb[c], db);
    }
    text += "]},\n";
    text += "  \"changes\": [";
    for (std::size_t i = 0; i < m.changes.size(); ++i) {
        text += std::string(i == 0 ? "" : ",") + "\n    " + ChangeJson(m.changes[i], m.sampleRate);
    }
    text += m.changes.empty() ? "]\n" : "\n  ]\n";
    return text + "}\n";
}

}  // namespace lfxhost::measure
