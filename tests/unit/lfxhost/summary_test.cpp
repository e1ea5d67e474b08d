/*
 * Checks how a finished run is reported. Example builds one filled Summary by hand, and the tests
 * pass it, or a changed copy, to the figure helpers and to the text and JSON formatters. The
 * formatters are checked by searching their output for exact fragments, so the order of the lines
 * is not tested. Changing a value in Example means working out the expected fragments of both
 * formats again.
 */
#include "tools/process/summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The values are chosen so that the derived figures come out round and the edge cases of both
// formatters are met in one run. outputRate is left alone here, which stands for output that is
// not resampled.
lfxhost::Summary Example() {
    lfxhost::Summary s;
    // The quotes and the backslash must appear unchanged in the text summary and escaped in the
    // JSON one.
    s.inputPath = "in \"a\\b\".wav";
    s.outputPath = "out.wav";
    s.inputFormat = "16-bit PCM, 2 channels, 48000 Hz";
    s.apoInputFormat = "32-bit float, 2 channels, 48000 Hz";
    s.conversions = {"16-bit PCM to 32-bit float"};
    s.outputConversions = {"32-bit float to 24-bit PCM with TPDF dither"};
    s.integerOutput = true;
    s.outputFormat = "32-bit float, 2 channels (stereo), 48000 Hz";
    // Only two speaker bits for four channels, so channels 2 and 3 have no speaker and are named
    // '-'.
    s.outputMask = 0x3;
    s.frames = 96000;
    s.inputFrames = 96000;
    s.inputRate = 48000;
    s.sampleRate = 48000;
    s.periodFrames = 480;
    s.periods = 200;
    // In units of 100 ns this is 12.0833 ms; at 48000 Hz that makes 579.998 frames, rounded to the
    // 580 below.
    s.latencyHns = 120833;
    s.latencyFrames = 580;
    s.latencyCompensated = true;
    s.preRollFrames = 7680;
    s.preRollProbed = true;
    s.processingSeconds = 0.5;
    s.costMedianUs = 50;
    s.costP99Us = 100;
    s.costMaxUs = 2500;
    s.instructionSet = "sse2";
    // Each entry is peak dBFS, RMS dBFS and the non-finite count. They cover an ordinary channel,
    // a silent one, a peak of -0.001 that would round to -0.00, and an infinite peak.
    s.channels = {{-6.02, -9.03, 0}, {-INFINITY, -INFINITY, 0}, {-0.001, -3.0, 0}, {INFINITY, -3.0, 2}};
    s.clippedSamples = 3;
    s.nonFiniteSamples = 2;
    s.inputNonFiniteSamples = 1;
    s.changesRequested = 2;
    s.changesDelivered = 1;
    return s;
}

// Checks the derived figures: real-time factor, period shares and the speaker names of channels.
TEST(SummaryTest, DerivedFigures) {
    const lfxhost::Summary s = Example();
    // 96000 frames at 48000 Hz last 2 s, and 2 s over 0.5 s of processing is 4.
    EXPECT_EQ(lfxhost::RealTimeFactor(s), 4.0);
    // Resampled output: its frames count at its own rate.
    lfxhost::Summary resampled = s;
    // Frames and output rate double together, so 192000 / 96000 is still 2 s. Dividing by
    // sampleRate instead would give a factor of 8.
    resampled.frames = 2 * s.frames;
    resampled.outputRate = 2 * s.sampleRate;
    EXPECT_EQ(lfxhost::RealTimeFactor(resampled), 4.0);
    EXPECT_NE(lfxhost::FormatSummaryText(resampled).find("frames:     96000 in at 48000 Hz, 192000 out at 96000 Hz "
                                                         "(2.000 s)\n"),
              std::string::npos);
    const std::string json = lfxhost::FormatSummaryJson(resampled);
    EXPECT_NE(json.find("\"outputRate\": 96000,"), std::string::npos);
    // The input side must keep its own frame count and rate when the output is resampled.
    EXPECT_NE(json.find("\"format\": \"16-bit PCM, 2 channels, 48000 Hz\", \"frames\": 96000, \"sampleRate\": 48000,"),
              std::string::npos) << json;
    // The format text still says 48000 Hz because it is copied as given; the numeric fields carry
    // the new rate.
    EXPECT_NE(json.find("(stereo), 48000 Hz\", \"frames\": 192000, \"sampleRate\": 96000,"), std::string::npos) << json;
    // The period is 480 / 48000 s, or 10000 us, so 2500 us is a quarter of it. The result is a
    // fraction, not a percentage.
    EXPECT_EQ(lfxhost::PeriodShare(s, 2500), 0.25);
    // 0x63F sets bits 0 to 5, 9 and 10. Names follow the set bits from the lowest up, so SL and SR
    // come directly after BR despite the gap.
    EXPECT_EQ(lfxhost::ChannelNames(0x63F, 8),
              (std::vector<std::string>{"FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR"}));
    EXPECT_EQ(lfxhost::ChannelNames(0x3, 3), (std::vector<std::string>{"FL", "FR", "-"}));
}

// Checks the text summary's lines for latency, cost, levels and clipping.
TEST(SummaryTest, TextNamesEveryFigure) {
    const std::string text = lfxhost::FormatSummaryText(Example());
    // Nearly all the fragments end in a newline, so extra text at the end of a line fails the
    // search. The -0.001 peak must print as 0.00, without a minus sign.
    for (const char* line : {
             "input:      in \"a\\b\".wav, 16-bit PCM, 2 channels, 48000 Hz\n",
             "converted:  16-bit PCM to 32-bit float; given to the APO as 32-bit float, 2 channels, 48000 Hz\n",
             "written as: 32-bit float to 24-bit PCM with TPDF dither\n",
             "frames:     96000 (2.000 s)\n",
             "period:     480 frames (10.000 ms), 200 calls of APOProcess\n",
             "latency:    580 frames (12.083 ms), compensated\n",
             "run:        the whole file: 7680 frames (160.000 ms) of silence pre-rolled (the APO's start, found by a "
             "probe), latency compensated\n",
             "real-time factor: 4.0 (output duration / wall time of the run, 0.500 s)\n",
             "APOProcess: median 50.0 us (0.50%), 99th percentile 100.0 us (1.00%), max 2500.0 us (25.00%) of the period\n",
             "  0 FL      -6.02       -9.03\n",
             "  1 FR       -inf        -inf\n",
             "  2 -        0.00       -3.00\n",
             "  3 -         inf       -3.00\n",
             "kernels:    sse2\n",
             "non-finite samples: 1 in the input, 2 in the output\n",
             "clipped samples (|x| > 1, clamped in the output): 3\n",
             "changes:    1 of 2 delivered (stored, but no notification client was registered)\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
}

// Checks that the JSON summary escapes strings, gives silent and non-finite levels as null, a level
// just below full scale as 0.00 rather than -0.00, and lists the conversions.
TEST(SummaryTest, JsonEscapesAndUsesNullForSilence) {
    const std::string json = lfxhost::FormatSummaryJson(Example());
    // JSON has no literal for infinity, so both the silent channel's levels and the infinite peak
    // become null; the nonFinite count tells the two apart. Period shares are fractions here,
    // 0.005 where the text summary prints 0.50%.
    for (const char* part : {
             "\"input\": {\"path\": \"in \\\"a\\\\b\\\".wav\", ",
             "\"latency\": {\"hns\": 120833, \"frames\": 580, \"ms\": 12.0833, \"compensated\": true}",
             "\"realTimeFactor\": 4.00",
             "\"run\": {\"mode\": \"whole file\", \"preRollFrames\": 7680, \"preRollProbed\": true},\n",
             "\"instructionSet\": \"sse2\",\n",
             "\"apoProcessPeriodShare\": {\"median\": 0.005000, \"p99\": 0.010000, \"max\": 0.250000}",
             "{\"name\": \"FR\", \"peakDbfs\": null, \"rmsDbfs\": null, \"nonFinite\": 0}",
             "{\"name\": \"-\", \"peakDbfs\": 0.00, ",
             "{\"name\": \"-\", \"peakDbfs\": null, \"rmsDbfs\": -3.00, \"nonFinite\": 2}",
             "\"conversions\": [\"16-bit PCM to 32-bit float\"]},",
             "\"conversions\": [\"32-bit float to 24-bit PCM with TPDF dither\"]},",
             "\"clippedSamples\": 3,",
             "\"nonFiniteSamples\": 2,",
             "\"inputNonFiniteSamples\": 1,",
         }) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\nin:\n" << json;
    }
    // The output must be one object closed by a brace and a newline, with nothing before it.
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

}  // namespace
