// The built lfxhost program's measure verb run as a user runs it, on ZAVOLFX with the reference
// components (linked in natively, ZAVOLFXAPO.dll beside lfxhost.exe on Windows): its report, its
// JSON and the SVG picture, which must parse as XML and hold one curve per output channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tool_test_files.h"
#include "run_tool.h"
#include "xml_check.h"

namespace {

using tooltest::ReadText;
using tooltest::RunTool;
using tooltest::ToolResult;
using tooltest::XmlElement;

// The reference components with the stereo path and the dialog equaliser on, and a short sweep.
const std::vector<std::string> kMeasure = {"measure", "--sweep-seconds", "0.5", "--set", "PKEY_Lfx_StereoOutEnable=1",
                                           "--set", "PKEY_Lfx_MultiOutEnable=1", "--set", "PKEY_Lfx_Component3Enable=1",
                                           "--set", "PKEY_Lfx_Component3Param1=6"};

std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.begin(), kMeasure.begin(), kMeasure.end());
    return args;
}

std::vector<std::string> NamesOf(const std::vector<XmlElement>& elements, const std::string& kind) {
    std::vector<std::string> names;
    for (const XmlElement& e : elements) {
        const auto found = e.attributes.find("class");
        if (e.name == "polyline" && found != e.attributes.end() && found->second == kind) {
            names.push_back(e.attributes.at("data-name"));
        }
    }
    return names;
}

class MeasureEndToEndTest : public ::testing::Test {
protected:
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
};

// Checks that the picture is well-formed XML with an <svg> root, one response curve per output
// channel named after its speaker, one envelope per change, and its axis titles; and that the
// JSON on standard output shows the impulse arriving exactly at GetLatency's 480 frames (the
// equaliser's and the limiter's 240 each) and the equaliser's boost at 1 kHz.
TEST_F(MeasureEndToEndTest, PlotHasOneCurvePerChannelAndJsonTheLatency) {
    struct Case {
        const char* layout;
        std::vector<std::string> channels;
    };
    for (const Case& c : {Case{"stereo", {"FL", "FR"}}, Case{"5.1", {"FL", "FR", "FC", "LFE", "BL", "BR"}}}) {
        SCOPED_TRACE(c.layout);
        const std::string plot = folder.Path("plot.svg");
        const ToolResult result = RunTool(scratch, With({"--out-layout", c.layout, "--change-at", "0.5",
                                                         "PKEY_Lfx_StereoOutSelect=1", "--plot", plot, "--json"}));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find("\"measuredFrames\": 480, \"getLatencyHns\": 100000, \"getLatencyFrames\": 480, "
                                  "\"matches\": true"),
                  std::string::npos)
            << result.out;
        // The front channels carry the boost; in 5.1 the centre carries it whole.
        const std::size_t gain = result.out.find("\"gainAt1kHzDb\": [");
        ASSERT_NE(gain, std::string::npos) << result.out;
        const std::size_t boosted = c.channels.size() == 2 ? 0 : 2;
        const char* value = result.out.c_str() + gain + 17;
        for (std::size_t i = 0; i < boosted; ++i) value = std::strchr(value, ',') + 1;
        EXPECT_GT(std::atof(value), 2.0) << result.out;

        std::vector<XmlElement> elements;
        std::string error;
        ASSERT_TRUE(tooltest::ParseXml(ReadText(plot), &elements, &error)) << error;
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements[0].name, "svg");
        EXPECT_EQ(elements[0].attributes.at("xmlns"), "http://www.w3.org/2000/svg");
        EXPECT_EQ(NamesOf(elements, "response"), c.channels);
        EXPECT_EQ(NamesOf(elements, "envelope").size(), 1u);
        const std::string svg = ReadText(plot);
        for (const char* title : {"frequency, Hz", "gain, dB", "time from the change, ms", "fade down", "hold"}) {
            EXPECT_NE(svg.find(title), std::string::npos) << title;
        }
    }
}

// Checks the text report: the latency line, the 1 kHz gains and the change's phases at 48000 Hz;
// a picture without an envelope panel when no change is asked for, in a file or on standard
// output.
TEST_F(MeasureEndToEndTest, TextReportAndAPictureWithoutChanges) {
    const std::string plot = folder.Path("plot.svg");
    ToolResult result = RunTool(scratch, With({"--change-at", "0.5", "PKEY_Lfx_StereoOutSelect=1"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("GetLatency 480 frames (100000 hns): matches"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("gain 1 kHz: FL"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("fade down 4799 frames (100.0 ms) from 0.5000 s, silent 3073 frames (64.0 ms), "
                              "fade up 4799 frames (100.0 ms)"),
              std::string::npos)
        << result.out;

    // Another run's temporary beside the picture is named and kept.
    const std::string leftover = folder.Path(".plot.svg.lfxhost-0123456789ABCDEF");
    tooltest::WriteText(leftover, "old");
    result = RunTool(scratch, With({"--plot", plot}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("lfxhost measure: warning: " + plot + ": temporary files of other runs are beside it"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(".plot.svg.lfxhost-0123456789ABCDEF (3 bytes)"), std::string::npos) << result.err;
    EXPECT_EQ(ReadText(leftover), "old");
    std::vector<XmlElement> elements;
    std::string error;
    ASSERT_TRUE(tooltest::ParseXml(ReadText(plot), &elements, &error)) << error;
    EXPECT_EQ(NamesOf(elements, "response").size(), 2u);
    EXPECT_TRUE(NamesOf(elements, "envelope").empty());

    // "-": the picture alone on standard output.
    result = RunTool(scratch, With({"--plot", "-"}));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(tooltest::ParseXml(result.out, &elements, &error)) << error << "\n" << result.out.substr(0, 200);
    EXPECT_EQ(NamesOf(elements, "response").size(), 2u);
}

// Checks that a sweep shorter than one engine period is a usage error, and that a settle time or
// a change inside ZAVOLFX's start-up (3072 frames of silence and a fade-up of a tenth of the rate:
// 7872 frames at 48000 Hz, 7482 at 44100) is warned of with one line and still measured, the
// start-up's last frame included and its end not.
TEST_F(MeasureEndToEndTest, ShortSweepIsRefusedAndTheStartUpWarnedOf) {
    const std::string inside = "inside the APO's start-up, the first 0.164 s at 48000 Hz (ZAVOLFX: 3072 frames of "
                               "silence, then a 100 ms fade-up)";
    const std::string settle = "the impulse and the sweep start ";
    const std::string through = "; the latency and the response are measured through it\n";
    const std::string change = "the change falls ";
    const std::string together = "; its fade is measured together with the start-up's\n";
    const std::string warning = "lfxhost measure: warning: ";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"--sweep-seconds", "0"}, 2, "lfxhost measure: --sweep-seconds: '0' is shorter than one period (10 ms, see --period-ms)\n"},
        {{"--sweep-seconds", "1e-300"}, 2,
         "lfxhost measure: --sweep-seconds: '1e-300' is shorter than one period (10 ms, see --period-ms)\n"},
        {{"--sweep-seconds=0.015", "--period-ms", "20"}, 2,
         "lfxhost measure: --sweep-seconds: '0.015' is shorter than one period (20 ms, see --period-ms)\n"},
        {{"--sweep-seconds", "0.01"}, 0, ""},
        {{"--settle-seconds", "0"}, 0, warning + "--settle-seconds 0: " + settle + inside + through},
        {{"--settle-seconds", "0.16398"}, 0, warning + "--settle-seconds 0.16398: " + settle + inside + through},
        {{"--settle-seconds", "0.164"}, 0, ""},
        {{"--rate", "44100", "--settle-seconds", "0.164"}, 0,
         warning + "--settle-seconds 0.164: " + settle +
             "inside the APO's start-up, the first 0.170 s at 44100 Hz (ZAVOLFX: 3072 frames of silence, then a "
             "100 ms fade-up)" + through},
        {{"--change-at", "0.1", "PKEY_Lfx_StereoOutSelect=1", "--change-at", "0.164", "PKEY_Lfx_StereoOutSelect=0"}, 0,
         warning + "--change-at 0.1: " + change + inside + together},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"measure", "--sweep-seconds", "0.5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const ToolResult result = RunTool(scratch, args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.empty(), c.status != 0) << result.out;
    }
}

// Checks that usage errors exit with 2 and one line, that a plot path naming a folder is refused
// with 1 and leaves the folder alone, and that an existing picture is replaced.
TEST_F(MeasureEndToEndTest, ErrorsAndOutputsThatNeverDestroy) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"measure", "in.wav"}, {"measure", "--rate", "1000"}, {"measure", "--in-layout", "9.1"},
             {"measure", "--change-at", "0.5"}, {"measure", "--level", "3"}}) {
        const ToolResult result = RunTool(scratch, args);
        EXPECT_EQ(result.status, 2) << args[1];
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("lfxhost measure: ", 0), 0u) << result.err;
    }

    const std::string folderPath = folder.Path("taken");
    std::filesystem::create_directory(folderPath);
    ToolResult result = RunTool(scratch, With({"--plot", folderPath}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lfxhost measure: " + folderPath + " is a directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));

    const std::string plot = folder.Path("old.svg");
    std::ofstream(plot) << "old";
    result = RunTool(scratch, With({"--plot", plot}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadText(plot).rfind("<?xml", 0), 0u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.svg", "taken"}));
}

}  // namespace
