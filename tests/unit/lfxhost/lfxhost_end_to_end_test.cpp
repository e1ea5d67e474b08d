// The built lfxhost program run as a user runs it, as a subprocess over files, with the module
// it hosts (linked in natively, ZAVOLFXAPO.dll beside lfxhost.exe on Windows).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tool_test_files.h"
#include "run_tool.h"

namespace {

using tooltest::FloatWave;
using tooltest::RunTool;
using tooltest::ToolResult;
using tooltest::ReadWave;
using tooltest::WriteWave;

// Tests that use one second of audio compare frame counts with this value directly.
constexpr std::uint32_t kRate = 48000;

// A constant on every channel: after the start-up fade the output shows the APO's gain directly.
std::vector<float> Constant(std::size_t frames, unsigned channels, float value) {
    return std::vector<float>(frames * channels, value);
}

// The strict comparison keeps the first of several equal peaks. An empty channel gives 0, the same
// as a peak at the first frame.
std::size_t PeakFrame(const std::vector<float>& channel) {
    std::size_t best = 0;
    for (std::size_t j = 1; j < channel.size(); ++j) {
        if (std::fabs(channel[j]) > std::fabs(channel[best])) best = j;
    }
    return best;
}

// RunTool gets scratch for its own captured output, which keeps folder down to the test's files
// and what the tool leaves there, so that folder.Names() can be compared exactly.
class EndToEndTest : public ::testing::Test {
protected:
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
};

// Checks the test-signal command and a 7.1 file rendered to stereo at the input's length.
TEST_F(EndToEndTest, GeneratesSevenPointOneAndRendersItToStereo) {
    const std::string input = folder.Path("in.wav");
    const std::string output = folder.Path("out.wav");
    ToolResult result = RunTool(scratch, {"--generate", "7.1", "1", input});
    ASSERT_EQ(result.status, 0) << result.err;
    const tooltest::WaveData signal = ReadWave(input);
    EXPECT_EQ(signal.format.channels, 8);
    // 0x3F holds the six 5.1 positions and 0x600 the side pair, which makes eight bits for eight
    // channels.
    EXPECT_EQ(signal.format.channelMask, 0x63Fu);
    EXPECT_EQ(signal.frames(), kRate);

    result = RunTool(scratch, {input, output});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("output:     " + output + ", 32-bit float, 2 channels (stereo), 48000 Hz\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("frames:     48000 (1.000 s)\n"), std::string::npos) << result.out;
    const tooltest::WaveData stereo = ReadWave(output);
    EXPECT_EQ(stereo.format.type, wave::SampleType::Float);
    EXPECT_EQ(stereo.format.channels, 2);
    EXPECT_EQ(stereo.format.channelMask, 0x3u);
    EXPECT_EQ(stereo.frames(), kRate);
    // The right format and length would also fit a silent file; this shows that signal got
    // through.
    EXPECT_GT(*std::max_element(stereo.samples.begin(), stereo.samples.end()), 0.1f);
    // An exact list also catches a temporary file left beside the output.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Checks that a setting changed at 0.5 s of the file fades the output down over 100 ms from that
// frame, holds it silent for 3072 frames and fades it up over 100 ms, as the APO's fade does, and
// that the whole file before it is the input: the APO's start was run before the file.
TEST_F(EndToEndTest, SettingChangeFadesDownHoldsAndFadesUp) {
    const std::string input = folder.Path("in.wav");
    const std::string output = folder.Path("out.wav");
    WriteWave(input, FloatWave(2, kRate, 0x3), Constant(kRate, 2, 0.5f));
    const ToolResult result =
        RunTool(scratch, {"--no-components", "--change-at", "0.5", "PKEY_AudioEndpoint_Disable_SysFx=1", input, output});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("changes:    1 delivered\n"), std::string::npos) << result.out;

    const std::vector<float> gain = ReadWave(output).Channel(0);
    ASSERT_EQ(gain.size(), kRate);
    constexpr std::size_t kChange = 24000, kRamp = 4800, kHold = 3072;
    const auto all = [&](std::size_t from, std::size_t to, float value) {
        return std::all_of(gain.begin() + from, gain.begin() + to, [&](float g) { return g == value; });
    };
    EXPECT_TRUE(all(0, kChange, 0.5f));
    EXPECT_LT(gain[kChange + 1], gain[kChange]);
    EXPECT_TRUE(std::is_sorted(gain.rbegin() + (kRate - kChange - kRamp), gain.rbegin() + (kRate - kChange)));
    EXPECT_GT(gain[kChange + kRamp - 1], 0.0f);
    EXPECT_TRUE(all(kChange + kRamp, kChange + kRamp + kHold, 0.0f));
    EXPECT_GT(gain[kChange + kRamp + kHold + 1], 0.0f);
    EXPECT_TRUE(std::is_sorted(gain.begin() + kChange + kRamp + kHold, gain.begin() + kChange + 2 * kRamp + kHold));
    EXPECT_LT(gain[kChange + 2 * kRamp + kHold - 1], 0.5f);
    EXPECT_TRUE(all(kChange + 2 * kRamp + kHold, kRate, 0.5f));
}

// Checks that the engine stream delays an impulse by the latency GetLatency reports, and that
// latency compensation (the default, also when asked for) moves it back to its input frame and
// keeps the input's length, also with periods shorter than the latency.
TEST_F(EndToEndTest, LatencyCompensationLinesUpAnImpulse) {
    const std::string input = folder.Path("in.wav");
    std::vector<float> impulse(kRate * 2, 0.0f);
    impulse[12000 * 2] = impulse[12000 * 2 + 1] = 0.5f;
    WriteWave(input, FloatWave(2, kRate, 0x3), impulse);

    const std::string setting = "PKEY_Lfx_StereoOutEnable=1";
    const ToolResult late =
        RunTool(scratch, {"--json", "--engine-stream", "--set", setting, input, folder.Path("late.wav")});
    ASSERT_EQ(late.status, 0) << late.err;
    const std::string key = "\"latency\": {\"hns\": ";
    const std::size_t at = late.out.find(key);
    ASSERT_NE(at, std::string::npos) << late.out;
    const long long hns = std::atoll(late.out.c_str() + at + key.size());
    const auto latency = static_cast<std::size_t>(std::llround(hns * 48000.0 / 1e7));
    EXPECT_GT(latency, 0u);
    const tooltest::WaveData lateOut = ReadWave(folder.Path("late.wav"));
    EXPECT_EQ(lateOut.frames(), kRate);
    EXPECT_EQ(PeakFrame(lateOut.Channel(0)), 12000 + latency);

    // 10 ms periods hold the whole latency; 7 ms periods (336 frames) hold less of it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--period-ms", "10"},
                                                std::vector<std::string>{"--period-ms", "7", "--compensate-latency"}}) {
        SCOPED_TRACE(args[1] + " ms periods");
        std::vector<std::string> line = args;
        line.insert(line.end(), {"--set", setting, input, folder.Path("aligned.wav")});
        const ToolResult aligned = RunTool(scratch, line);
        ASSERT_EQ(aligned.status, 0) << aligned.err;
        const tooltest::WaveData alignedOut = ReadWave(folder.Path("aligned.wav"));
        EXPECT_EQ(alignedOut.frames(), kRate);
        EXPECT_EQ(PeakFrame(alignedOut.Channel(0)), 12000u);
        EXPECT_NE(aligned.out.find("latency:    " + std::to_string(latency) + " frames"), std::string::npos);
    }
}

// Checks that every bad input ends with one line on standard error, the right exit status,
// nothing on standard output and no file left behind.
TEST_F(EndToEndTest, BadInputsFailWithOneLineAndLeaveNoFiles) {
    const std::string input = folder.Path("in.wav");
    const std::string out = folder.Path("out.wav");
    WriteWave(input, FloatWave(2, kRate, 0x3), Constant(4800, 2, 0.25f));
    WriteWave(folder.Path("fast.wav"), FloatWave(2, 96000, 0x3), Constant(960, 2, 0.25f));
    WriteWave(folder.Path("quad.wav"), FloatWave(4, kRate, 0x33), Constant(480, 4, 0.25f));
    WriteWave(folder.Path("slow.wav"), FloatWave(2, 999, 0x3), Constant(10, 2, 0.25f));
    WriteWave(folder.Path("rapid.wav"), FloatWave(2, 768001, 0x3), Constant(10, 2, 0.25f));
    std::ofstream(folder.Path("settings.txt")) << "# test\nPKEY_Lfx_MultiOutEnable=yes\n";
    std::ofstream(folder.Path("text.wav")) << "not a wave file";
    const std::vector<std::string> before = folder.Names();
    const std::string number = "expected a whole number from 0 to 4294967295";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;  // the start of the line, after "lfxhost: "
    };
    const std::vector<Case> cases = {
        {{}, 2, "missing INPUT.wav and OUTPUT.wav (see lfxhost --help)"},
        {{"--bogus", input, out}, 2, "unknown option '--bogus' (see lfxhost --help)"},
        {{"--period-ms", "0", input, out}, 2, "--period-ms: '0' is not a whole number from 1 to 1000"},
        {{"--out-layout", "6.1", input, out}, 2, "--out-layout: unknown layout '6.1' (expected stereo, quad, 5.1 or 7.1)"},
        {{"--set", "PKEY_Nope=1", input, out}, 2, "--set: unknown setting 'PKEY_Nope'"},
        {{"--set", "PKEY_Lfx_MultiOutEnable=on", input, out}, 2, "--set: bad value 'on' for PKEY_Lfx_MultiOutEnable: " + number},
        {{"--settings", folder.Path("settings.txt"), input, out}, 2,
         folder.Path("settings.txt") + ":2: bad value 'yes' for PKEY_Lfx_MultiOutEnable: " + number},
        {{"--settings", folder.Path("none.txt"), input, out}, 2, "cannot read settings file '" + folder.Path("none.txt") + "': "},
        {{"--generate", "mono", "1", out}, 2, "--generate: unknown layout 'mono' (expected stereo, quad, 5.1 or 7.1)"},
        {{folder.Path("none.wav"), out}, 1, "cannot open " + folder.Path("none.wav") + ": "},
        {{folder.Path("text.wav"), out}, 1, folder.Path("text.wav") + ": a text file, not a wave file"},
        {{"--strict", folder.Path("fast.wav"), out}, 1,
         "--strict: the APO refuses the input format 32-bit float, 2 channels (stereo), 96000 Hz: 0x887D0003 "
         "(APOERR_FORMAT_NOT_SUPPORTED); it accepts 32-bit float stereo, quad, surround, 5.1 or 7.1 at 44100 or "
         "48000 Hz"},
        {{"--out-layout", "quad", folder.Path("quad.wav"), out}, 1,
         "the APO refuses the output format 32-bit float, 4 channels (quad), 48000 Hz for the input 32-bit float, "
         "4 channels (quad), 48000 Hz: 0x887D0003 (APOERR_FORMAT_NOT_SUPPORTED); with this input it accepts "
         "--out-layout stereo"},
        {{folder.Path("slow.wav"), out}, 1,
         folder.Path("slow.wav") + ": a sample rate of 999 Hz; lfxhost takes 1000 to 768000 Hz"},
        {{folder.Path("rapid.wav"), out}, 1,
         folder.Path("rapid.wav") + ": a sample rate of 768001 Hz; lfxhost takes 1000 to 768000 Hz"},
        {{"--change-at", "0.2", "PKEY_Lfx_MultiOutEnable=0", input, out}, 1, "--change-at 0.2: the input ends at 0.100 s"},
        {{input, input}, 1, "the output " + input + " is the input file; choose another output"},
        {{input, folder.Path("out.flac")}, 1,
         folder.Path("out.flac") + ": the name asks for FLAC, and lfxhost writes wave files only; write a .wav, or "
         "convert on the way: lfxhost [options] " + input + " - | ffmpeg -i - " + folder.Path("out.flac")},
        {{input, folder.Path("out.W64")}, 1,
         folder.Path("out.W64") + ": the name asks for Wave64 (which lfxhost reads but does not write), and lfxhost "
         "writes wave files only; "},
        {{input, folder.Path("none") + "/out.wav"}, 1, "cannot create a temporary file beside " + folder.Path("none") + "/out.wav"},
#ifdef _WIN32
        // The system's own text follows the code.
        {{"--apo", folder.Path("none.dll"), input, out}, 1,
         "cannot load the APO module " + folder.Path("none.dll") + ": 0x8007007E ("},
#endif
    };
    for (const Case& c : cases) {
        const ToolResult result = RunTool(scratch, c.args);
        const std::string expected = "lfxhost: " + c.error;
        EXPECT_EQ(result.status, c.status) << expected;
        EXPECT_EQ(result.err.substr(0, expected.size()), expected);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "") << expected;
        EXPECT_EQ(folder.Names(), before) << expected;
    }
}

// Checks that a value outside what ZAVOLFX reads is warned about, named by where it came from and
// with what it acts as, also under -q, and still given to the APO: the run succeeds.
TEST_F(EndToEndTest, OutOfRangeSettingsAreWarnedAbout) {
    const std::string input = folder.Path("in.wav");
    WriteWave(input, FloatWave(2, kRate, 0x3), Constant(4800, 2, 0.25f));
    std::ofstream(folder.Path("settings.txt")) << "PKEY_Lfx_Component3Param1=99999\nPKEY_Lfx_Component3Enable=1\n";
    const ToolResult result =
        RunTool(scratch, {"-q", "--settings", folder.Path("settings.txt"), "--set", "PKEY_Lfx_StereoOutSelect=7",
                          "--set", "PKEY_Lfx_StereoOutSelect=1", "--change-at", "0.05",
                          "PKEY_Lfx_StereoOutSelect=9", input, folder.Path("out.wav")});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string reads = " the values ZAVOLFX and its reference components read: ";
    EXPECT_EQ(result.err,
              "lfxhost: warning: --settings: PKEY_Lfx_Component3Param1=99999 is outside 0 to 12," + reads +
                  "above 12 acts as 12\n"
                  "lfxhost: warning: --set: PKEY_Lfx_StereoOutSelect=7 is outside 0 to 1," + reads +
                  "selects neither downmix\n"
                  "lfxhost: warning: --change-at 0.05: PKEY_Lfx_StereoOutSelect=9 is outside 0 to 1," + reads +
                  "selects neither downmix\n");
}

// Checks that --help prints the usage and succeeds.
TEST_F(EndToEndTest, HelpPrintsUsage) {
    const ToolResult result = RunTool(scratch, {"--help"});
    EXPECT_EQ(result.status, 0);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(result.out.rfind("usage: lfxhost [options] INPUT.wav OUTPUT.wav\n", 0), 0u);
    EXPECT_EQ(result.err, "");
}

}  // namespace
