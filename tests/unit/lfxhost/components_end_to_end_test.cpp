// The built lfxhost program with the six reference effect components that it registers in its
// own class table, run as a subprocess over files: the APO creates the real components, sets its
// delay lines to their latencies and swaps the stereo-out components only while it is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tool_test_files.h"
#include "run_tool.h"

namespace {

using tooltest::FloatWave;
using tooltest::RunTool;
using tooltest::ToolResult;
using tooltest::ReadWave;
using tooltest::WaveData;
using tooltest::WriteWave;

constexpr std::uint32_t kRate = 48000;
// lfxhost's default engine period of 10 ms: every call of APOProcess is one block of the chain.
constexpr std::size_t kPeriodFrames = 480;
// The fade at 48000 frames per second: 100 ms ramps and a hold of 3072 frames. A stream starts
// with the hold and the fade-in, so its first kStartUpFrames frames differ from the chain's output.
constexpr std::size_t kRampFrames = 4800;
constexpr std::size_t kHoldFrames = 3072;
constexpr std::size_t kStartUpFrames = kHoldFrames + kRampFrames;
constexpr char kSysFxDisabled[] = "PKEY_AudioEndpoint_Disable_SysFx=1";

// The whole number that follows `key` in lfxhost's JSON summary, searching from `from` on; -1
// when the key is missing.
long long JsonNumber(const std::string& json, const std::string& key, std::size_t from = 0) {
    const std::size_t at = json.find(key, from);
    if (at == std::string::npos) return -1;
    return std::atoll(json.c_str() + at + key.size());
}

// The latency in frames from the summary's "latency" object.
long long LatencyFrames(const std::string& json) {
    const std::size_t at = json.find("\"latency\": {");
    return at == std::string::npos ? -1 : JsonNumber(json, "\"frames\": ", at);
}

// Pseudo-random samples in [-0.25, 0.25), different on every channel and frame, so that a
// shifted, swapped or mixed-up channel shows in an exact comparison.
std::vector<float> Noise(std::size_t frames, unsigned channels) {
    std::vector<float> samples(frames * channels);
    std::uint32_t state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 16777216.0f * 0.5f - 0.25f;
    }
    return samples;
}

// The output remix of a 5.1 block (FL FR FC LFE BL BR) to stereo, step by step as the APO's
// remixer computes it: the largest column sum of the stereo table over the channels present
// (1 + g + g) normalises the gains, then each side sums gain x sample in table row order (front,
// back, centre) from 0. The low-frequency channel is dropped.
void FoldFiveOneToStereo(const float* in, float* left, float* right) {
    const float g = 0.7071f;
    float max = 0.0f;
    for (float gain : {1.0f, 0.0f, g, 0.0f, g, 0.0f}) max = max + gain;
    const float scale = 1.0f / max;
    const float front = 1.0f * scale;
    const float other = g * scale;
    *left = other * in[2] + (other * in[4] + (front * in[0] + 0.0f));
    *right = other * in[2] + (other * in[5] + (front * in[1] + 0.0f));
}

class ComponentsEndToEndTest : public ::testing::Test {
protected:
    // Runs lfxhost over `input` with the arguments `args` before the two file names and reads the
    // output; the summary is requested as JSON.
    WaveData Run(const std::string& input, std::vector<std::string> args, const std::string& name,
                 ToolResult* result) {
        args.insert(args.begin(), "--json");
        args.push_back(input);
        args.push_back(folder.Path(name));
        *result = RunTool(scratch, args);
        EXPECT_EQ(result->status, 0) << result->err;
        EXPECT_EQ(result->err, "");
        return result->status == 0 ? ReadWave(folder.Path(name)) : WaveData{};
    }

    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
};

// Checks that with system effects disabled every component is replaced by its delay line: the
// engine stream is the input (folded to stereo by the output remix for 5.1) delayed by exactly the
// latency lfxhost reports, which holds the equaliser's and the limiter's 240 frames each, after the
// APO's start; the whole file, the default, is the input itself over its whole length.
TEST_F(ComponentsEndToEndTest, DisabledSysFxDelaysInputByReportedLatency) {
    struct Case {
        const char* layout;
        std::uint16_t channels;
        std::uint32_t mask;
    };
    for (const Case& c : {Case{"stereo", 2, 0x3}, Case{"5.1", 6, 0x3F}}) {
        const std::string input = folder.Path("in.wav");
        const std::vector<float> samples = Noise(kRate, c.channels);
        WriteWave(input, FloatWave(c.channels, kRate, c.mask), samples);
        for (const bool engineStream : {true, false}) {
            SCOPED_TRACE(std::string(c.layout) + (engineStream ? ", engine stream" : ", whole file"));
            ToolResult result;
            std::vector<std::string> args = {"--set", kSysFxDisabled};
            if (engineStream) args.push_back("--engine-stream");
            const WaveData out = Run(input, args, "out.wav", &result);
            ASSERT_EQ(out.frames(), kRate);
            ASSERT_EQ(out.format.channels, 2);
            const long long latency = LatencyFrames(result.out);
            ASSERT_EQ(latency, 480) << result.out;

            const std::size_t shift = engineStream ? static_cast<std::size_t>(latency) : 0;
            std::size_t mismatches = 0;
            for (std::size_t j = engineStream ? kStartUpFrames : 0; j < kRate; ++j) {
                const float* in = &samples[(j - shift) * c.channels];
                float left = in[0], right = in[1];
                if (c.channels == 6) FoldFiveOneToStereo(in, &left, &right);
                if (out.At(j, 0) != left || out.At(j, 1) != right) ++mismatches;
            }
            EXPECT_EQ(mismatches, 0u);
        }
    }
}

// The gain of the fade-down at frame n after its start, as the APO's fade computes it: each block
// of one period starts from the position reached, base = position x step, and its frame i gets
// ((i x step) x -1) + base.
float FadeDownGain(std::size_t n) {
    const float step = 1.0f / static_cast<float>(kRampFrames);
    const std::size_t blockStart = n / kPeriodFrames * kPeriodFrames;
    const float base = static_cast<float>(kRampFrames - blockStart) * step;
    return (static_cast<float>(n - blockStart) * step) * -1.0f + base;
}

// Checks on the engine stream that switching PKEY_Lfx_StereoOutSelect mid-file keeps component 4 running through the
// whole fade-down (the output is the never-switching run's times the fade gain), holds exactly
// 3072 silent frames from 4800 frames after the change, and fades up with component 5 in place.
TEST_F(ComponentsEndToEndTest, StereoOutSelectSwapsComponentsOnlyWhileSilent) {
    const std::string input = folder.Path("in.wav");
    WriteWave(input, FloatWave(2, kRate, 0x3), Noise(kRate, 2));
    const std::vector<std::string> settings = {"--engine-stream", "--set", "PKEY_Lfx_StereoOutEnable=1", "--set",
                                               "PKEY_Lfx_Component3Enable=1", "--set", "PKEY_Lfx_StereoOutSelect=0"};
    std::vector<std::string> switching = settings;
    switching.insert(switching.end(), {"--change-at", "0.5", "PKEY_Lfx_StereoOutSelect=1"});
    ToolResult kept, switched;
    const WaveData never = Run(input, settings, "never.wav", &kept);
    const WaveData swap = Run(input, switching, "switch.wav", &switched);
    ASSERT_EQ(never.frames(), kRate);
    ASSERT_EQ(swap.frames(), kRate);
    EXPECT_EQ(JsonNumber(switched.out, "\"changesDelivered\": "), 1) << switched.out;

    constexpr std::size_t kChange = 24000;  // 0.5 s, the first frame of a period
    constexpr std::size_t kHoldStart = kChange + kRampFrames;
    constexpr std::size_t kFadeUpEnd = kHoldStart + kHoldFrames + kRampFrames;
    const auto samplesTo = [](std::size_t frame) { return static_cast<std::ptrdiff_t>(frame * 2); };
    EXPECT_TRUE(std::equal(never.samples.begin(), never.samples.begin() + samplesTo(kChange), swap.samples.begin()));

    std::size_t fadeMismatches = 0;
    for (std::size_t n = 0; n < kRampFrames; ++n) {
        const float gain = FadeDownGain(n);
        for (unsigned c = 0; c < 2; ++c) {
            if (swap.At(kChange + n, c) != gain * never.At(kChange + n, c)) ++fadeMismatches;
        }
    }
    EXPECT_EQ(fadeMismatches, 0u);
    EXPECT_NE(swap.At(kHoldStart - 1, 0), 0.0f);

    EXPECT_TRUE(std::all_of(swap.samples.begin() + samplesTo(kHoldStart),
                            swap.samples.begin() + samplesTo(kHoldStart + kHoldFrames),
                            [](float s) { return s == 0.0f; }));
    // The fade-up starts at gain 0, so its first frame is silent too; every later one is not.
    EXPECT_TRUE(std::none_of(swap.samples.begin() + samplesTo(kHoldStart + kHoldFrames + 1),
                             swap.samples.begin() + samplesTo(kFadeUpEnd), [](float s) { return s == 0.0f; }));

    std::size_t sameAfterFadeUp = 0;
    for (std::size_t j = kFadeUpEnd; j < kRate; ++j) {
        if (swap.At(j, 0) == never.At(j, 0) && swap.At(j, 1) == never.At(j, 1)) ++sameAfterFadeUp;
    }
    EXPECT_EQ(sameAfterFadeUp, 0u);
}

}  // namespace
