/*
 * Builds the picture as one string of SVG text and returns it without touching any file.
 * RenderPlotSvg sizes the page, writes the two header lines and appends the response panel, then
 * the envelope panel when there are changes. Each panel function scans its data for the axis
 * ranges, fills a Panel with them and passes it to the small helpers, which return fragments of
 * markup. Fragments are painted in the order they are appended, so grids come first, then the
 * frame, then the curves. Names and labels are escaped by the helpers, while style strings are
 * inserted as given.
 */
#include "tools/measure/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tools/audio_format.h"
#include "tools/measure/report.h"
#include "tools/process/summary.h"

namespace lfxhost::measure {
namespace {

// All lengths are in picture units. Both panels are 1040 - 70 - 210 = 760 wide; the left margin
// holds the axis labels and the rotated title, the right one the legend.
constexpr double kWidth = 1040;
constexpr double kMarginLeft = 70;
constexpr double kMarginRight = 210;
constexpr double kPanelHeight = 360;
constexpr double kPanelGap = 90;
constexpr double kTop = 60;
constexpr double kBottom = 60;
// The largest span of the response's gain axis; lower gains are drawn at its bottom.
constexpr double kMaxResponseSpanDb = 60;
// The envelope's level axis: from this floor to a little above the highest level.
constexpr double kEnvelopeAxisFloorDb = -80;

// Colours told apart by most people, one per channel or change; repeated beyond eight.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                    "#9467bd", "#8c564b", "#e377c2", "#17becf"};
const char* Colour(std::size_t i) { return kColours[i % (sizeof kColours / sizeof kColours[0])]; }
// Channels often share a curve; each has its own dash pattern too, so that curves lying on one
// another still show every colour.
constexpr const char* kDashes[] = {"none", "9 4", "3 3", "12 3 3 3", "6 6", "2 5", "14 6", "4 2 1 2"};
// Both tables have eight entries, so colour and dash repeat together: index 8 looks the same as
// index 0. A curve, its legend entry and its phase marks must be given the same index to match.
const char* Dash(std::size_t i) { return kDashes[i % (sizeof kDashes / sizeof kDashes[0])]; }

// The result is cut off at 511 characters, so text of unbounded length, such as names or a curve's
// points, has to be joined on outside this call.
std::string Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Works character by character, so an ampersand it has just written is not escaped again: a<b&c
// becomes a&lt;b&amp;c. Single quotes pass unchanged, so attributes holding escaped text must be
// in double quotes.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Callers pass plain text, which is escaped here. `extra` goes into the tag as it stands, so it
// must start with a space and hold complete attributes. `y` is the baseline of the text.
std::string Text(double x, double y, const std::string& text, const char* extra = "") {
    return Printf("<text x=\"%.1f\" y=\"%.1f\"%s>", x, y, extra) + Escape(text) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* style) {
    return Printf("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" %s/>\n", x1, y1, x2, y2, style);
}

// A plotting area: data ranges mapped onto a rectangle of the picture.
struct Panel {
    // The panel functions fill these fields by position, so changing their order would silently
    // mix up the values there.
    double left, top, width, height;
    double xMin, xMax, yMin, yMax;
    bool logX;

    // Not clamped: a value outside the range lands outside the panel, so callers filter first. A
    // logarithmic axis needs xMin above 0. From 10 to 1000, the value 100 has share log(10) /
    // log(100) = 0.5, the middle.
    double X(double x) const {
        const double share = logX ? std::log(x / xMin) / std::log(xMax / xMin) : (x - xMin) / (xMax - xMin);
        return left + width * share;
    }
    // SVG's y grows downwards, so the distance is taken from yMax. On an axis from -60 to 0, -15
    // lies a quarter of the way down, and anything below -60 is drawn on the bottom edge.
    double Y(double y) const { return top + height * (yMax - std::clamp(y, yMin, yMax)) / (yMax - yMin); }
    double Bottom() const { return top + height; }
};

std::string Frame(const Panel& p) {
    return Printf("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#333\"/>\n", p.left,
                  p.top, p.width, p.height);
}

// Horizontal grid lines and their labels every `step` along y.
std::string YGrid(const Panel& p, double step, const char* unit) {
    std::string svg;
    // Starts at the first multiple of `step` inside the axis. The small tolerance keeps the top
    // line when repeated addition has rounded slightly upwards.
    for (double y = std::ceil(p.yMin / step) * step; y <= p.yMax + 1e-9; y += step) {
        svg += Line(p.left, p.Y(y), p.left + p.width, p.Y(y), "stroke=\"#ddd\"");
        // A negative zero compares equal to 0 and is replaced, since %g would print it as -0.
        svg += Text(p.left - 6, p.Y(y) + 4, Printf("%g%s", y == 0 ? 0.0 : y, unit), " text-anchor=\"end\"");
    }
    return svg;
}

std::string FrequencyLabel(double hz) { return hz >= 1000 ? Printf("%gk", hz / 1000) : Printf("%g", hz); }

// Vertical grid lines at 1, 2 and 5 times the powers of ten inside the axis.
std::string FrequencyGrid(const Panel& p) {
    std::string svg;
    for (double decade = 10; decade <= p.xMax; decade *= 10) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double hz = decade * mantissa;
            // The first and last decades usually reach past the axis. From 20 to 24000 Hz, 10 and
            // 50000 are skipped here and the lines run from 20 to 20000.
            if (hz < p.xMin || hz > p.xMax) continue;
            svg += Line(p.X(hz), p.top, p.X(hz), p.Bottom(), mantissa == 1.0 ? "stroke=\"#bbb\"" : "stroke=\"#e4e4e4\"");
            svg += Text(p.X(hz), p.Bottom() + 16, FrequencyLabel(hz), " text-anchor=\"middle\"");
        }
    }
    return svg;
}

// `ys` must have at least as many values as `xs`. Points outside the x range are left out, while
// levels outside the y range stay in the curve, held at the panel's edge.
std::string Polyline(const Panel& p, const std::vector<double>& xs, const std::vector<double>& ys, const char* kind,
                     const std::string& name, std::size_t index) {
    std::string points;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] < p.xMin || xs[i] > p.xMax) continue;
        // The separator depends on the text so far and not on i, because the first points may have
        // been skipped.
        points += Printf("%s%.1f,%.1f", points.empty() ? "" : " ", p.X(xs[i]), p.Y(ys[i]));
    }
    return "<polyline class=\"" + std::string(kind) + "\" data-name=\"" + Escape(name) + "\" fill=\"none\" stroke=\"" +
           Colour(index) + "\" stroke-dasharray=\"" + Dash(index) + "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
}

// Entry i of the legend right of the panel: a stroke of the curve's colour, its name and, when
// given, a second line in small print.
std::string LegendEntry(const Panel& p, std::size_t i, const std::string& name, const std::string& detail = "") {
    // The position is i times this spacing, so the entries of one legend must all have a detail
    // line or all have none. With details, entry 2 has its baseline 14 + 2 * 36 = 86 below the
    // panel's top.
    const double spacing = detail.empty() ? 20 : 36;
    const double x = p.left + p.width + 12;
    const double y = p.top + 14 + spacing * static_cast<double>(i);
    std::string svg = Line(x, y - 4, x + 24, y - 4,
                           Printf("stroke=\"%s\" stroke-dasharray=\"%s\" stroke-width=\"3\"", Colour(i), Dash(i)).c_str()) +
                      Text(x + 30, y, name);
    if (!detail.empty()) svg += Text(x, y + 14, detail, " font-size=\"9\"");
    return svg;
}

// The y title turns about its own anchor, so it is placed by a transform instead of x and y
// attributes. It therefore bypasses Text and has to call Escape itself.
std::string AxisTitles(const Panel& p, const std::string& x, const std::string& y) {
    return Text(p.left + p.width / 2, p.Bottom() + 36, x, " text-anchor=\"middle\"") +
           Printf("<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\">", p.left - 48,
                  p.top + p.height / 2) +
           Escape(y) + "</text>\n";
}

// Needs at least one frequency, the first above 0 for the logarithmic axis, and a name and a spot
// value for each channel's curve.
std::string ResponsePanel(const Measurement& m, double top) {
    double highest = -1e9;
    double lowest = 1e9;
    for (const std::vector<double>& db : m.response.channelsDb) {
        for (double value : db) {
            // Silent values would stretch the axis down to their level. They are left out of the
            // range only; the curve still shows them on the bottom edge.
            if (value <= kSilentDb) continue;
            highest = std::max(highest, value);
            lowest = std::min(lowest, value);
        }
    }
    if (highest < lowest) highest = lowest = 0;  // every channel silent
    // Grid lines every 3 dB on a narrow axis, every 6 dB on a wide one.
    const double step = highest - lowest <= 18 ? 3 : 6;
    // Leaves at least 1 dB of room above the highest value. For values from -2 to 0.5 the step is
    // 3 and the top is ceil(1.5 / 3) * 3 = 3.
    const double yMax = std::ceil((highest + 1) / step) * step;
    // The axis covers at least four steps and at most kMaxResponseSpanDb. With a top of 3 and a
    // lowest value of -2, rounding gives -3, but four steps widen it to -9. With a top of 6 and a
    // lowest value of -100, the limit raises -102 to -54.
    const double yMin = std::max(yMax - kMaxResponseSpanDb, std::min(yMax - 4 * step, std::floor((lowest - 1) / step) * step));
    const Panel p{kMarginLeft, top, kWidth - kMarginLeft - kMarginRight, kPanelHeight,
                  m.response.frequencies.front(), m.response.frequencies.back(), yMin, yMax, true};
    std::string svg = "<g id=\"response\">\n";
    svg += Text(p.left, top - 12,
                Printf("Magnitude response per output channel, %g Hz to %g Hz (Nyquist)", p.xMin, p.xMax),
                " font-weight=\"bold\"");
    svg += FrequencyGrid(p) + YGrid(p, step, "") + Frame(p);
    const std::vector<std::string> names = ChannelNames(m.outputMask, m.outputChannels);
    for (std::size_t c = 0; c < m.response.channelsDb.size(); ++c) {
        svg += Polyline(p, m.response.frequencies, m.response.channelsDb[c], "response", names[c], c);
        const double spot = m.response.spotDb[c];
        // A gain that would round to zero is set to 0.0, so that it prints as +0.00 and never as
        // -0.00.
        svg += LegendEntry(p, c, names[c] + (spot <= kSilentDb ? std::string("  silent") : Printf("  %+.2f dB at 1k", std::fabs(spot) < 0.005 ? 0.0 : spot)));
    }
    svg += AxisTitles(p, "frequency, Hz", "gain, dB");
    return svg + "</g>\n";
}

// Dashed lines at the phase boundaries of a change, with the lengths of the phases between them.
std::string PhaseMarks(const Panel& p, const ChangeMeasurement& change, std::uint32_t rate, const char* colour) {
    const FadePhases& f = change.phases;
    if (!f.found) return "";
    const auto seconds = [&](std::uint64_t frame) {
        // Both frames are converted before subtracting, because a frame before the change would
        // wrap around in unsigned arithmetic. At 48000 Hz, 480 frames before the change gives
        // -0.01 s.
        return (static_cast<double>(frame) - static_cast<double>(change.changeFrame)) / rate;
    };
    const auto ms = [&](std::uint64_t frames) { return Printf("%.1f ms", 1000.0 * static_cast<double>(frames) / rate); };
    std::string svg;
    const std::string style = Printf("stroke=\"%s\" stroke-dasharray=\"4 3\"", colour);
    for (std::uint64_t frame : {f.downStart, f.holdStart, f.holdEnd, f.upEnd}) {
        svg += Line(p.X(seconds(frame)), p.top, p.X(seconds(frame)), p.Bottom(), style.c_str());
    }
    const auto label = [&](std::uint64_t from, std::uint64_t to, const char* what, double y) {
        // The length is an unsigned difference, so the phase boundaries must be in ascending
        // order.
        return Text((p.X(seconds(from)) + p.X(seconds(to))) / 2, y, std::string(what) + " " + ms(to - from),
                    " text-anchor=\"middle\"");
    };
    svg += label(f.downStart, f.holdStart, "fade down", p.top + 30);
    svg += label(f.holdStart, f.holdEnd, "hold", p.Bottom() - 30);
    svg += label(f.holdEnd, f.upEnd, "fade up", p.top + 30);
    return svg;
}

std::string EnvelopePanel(const Measurement& m, double top) {
    // These starting values keep time 0, the first 100 ms after the change and the level 0 dB on
    // the axes, even when no change has an envelope.
    double xMax = 0.1;
    double xMin = 0.0;
    double highest = 0.0;
    for (const ChangeMeasurement& change : m.changes) {
        // Calling front() or back() on an empty vector is undefined. The two calls below also take
        // the times to be in ascending order.
        if (change.envelopeSeconds.empty()) continue;
        xMin = std::min(xMin, change.envelopeSeconds.front());
        xMax = std::max(xMax, change.envelopeSeconds.back());
        for (double db : change.envelopeDb) highest = std::max(highest, db);
    }
    const double step = 10;
    const Panel p{kMarginLeft, top, kWidth - kMarginLeft - kMarginRight, kPanelHeight,
                  xMin, xMax, kEnvelopeAxisFloorDb, std::ceil((highest + 1) / step) * step, false};
    std::string svg = "<g id=\"envelope\">\n";
    svg += Text(p.left, top - 12, "Level envelope around each setting change (tone near 1 kHz)", " font-weight=\"bold\"");
    svg += YGrid(p, step, "");
    // Time grid every 50 ms, labelled in milliseconds from the change.
    for (double t = std::ceil(xMin / 0.05) * 0.05; t <= xMax + 1e-9; t += 0.05) {
        svg += Line(p.X(t), p.top, p.X(t), p.Bottom(), "stroke=\"#e4e4e4\"");
        // Adding 0.0 turns a negative zero into a plain one. With xMin at -0.04 the first t is
        // ceil(-0.8) * 0.05, a negative zero that would be labelled -0.
        svg += Text(p.X(t), p.Bottom() + 16, Printf("%.0f", t * 1000 + 0.0), " text-anchor=\"middle\"");
    }
    svg += Line(p.X(0), p.top, p.X(0), p.Bottom(), "stroke=\"#333\"");
    svg += Text(p.X(0) + 4, p.top + 14, "change");
    svg += Frame(p);
    for (std::size_t i = 0; i < m.changes.size(); ++i) {
        const ChangeMeasurement& change = m.changes[i];
        const std::string name = Printf("at %.3f s", change.change.seconds);
        // A change without an envelope still gets an empty curve and a legend entry, so index i
        // keeps its colour and legend row.
        svg += Polyline(p, change.envelopeSeconds, change.envelopeDb, "envelope", name, i);
        svg += PhaseMarks(p, change, m.sampleRate, Colour(i));
        svg += LegendEntry(p, i, name, ChangeText(change.change));
    }
    svg += AxisTitles(p, "time from the change, ms", "level, dB re. before the change");
    return svg + "</g>\n";
}

}  // namespace

std::string RenderPlotSvg(const Measurement& m) {
    const bool envelope = !m.changes.empty();
    // Comes to 480 with one panel and 930 with two. Panels start 20 below kTop, which leaves 40
    // under the last one, just enough for the axis title 36 below its edge.
    const double height = kTop + kPanelHeight + (envelope ? kPanelGap + kPanelHeight : 0) + kBottom;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += Printf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                  "font-family=\"sans-serif\" font-size=\"12\">\n",
                  kWidth, height, kWidth, height);
    svg += Printf("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", kWidth, height);
    // LayoutName can answer null for a mask, and the heading then shows a question mark.
    const char* in = LayoutName(m.inputMask);
    const char* out = LayoutName(m.outputMask);
    svg += Text(kMarginLeft, 24,
                "lfxhost measure: " + GuidText(m.clsid) + ", " + (in ? in : "?") + " to " + (out ? out : "?") + ", " +
                    std::to_string(m.sampleRate) + " Hz",
                " font-size=\"15\" font-weight=\"bold\"");
    svg += Text(kMarginLeft, 42,
                "latency: impulse " + (m.arrival.found ? std::to_string(m.arrival.delayFrames) + " frames" : std::string("not found")) +
                    ", GetLatency " + std::to_string(m.reportedLatencyFrames) + " frames (" + LatencyVerdict(m) +
                    Printf("); test signals at %g dBFS", m.levelDbfs));
    svg += ResponsePanel(m, kTop + 20);
    if (envelope) svg += EnvelopePanel(m, kTop + 20 + kPanelHeight + kPanelGap);
    return svg + "</svg>\n";
}

}  // namespace lfxhost::measure
