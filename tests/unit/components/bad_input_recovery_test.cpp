// Checks that a bad sample passing through, whether NaN, an infinity, a burst of huge values at
// the float limit or a run of denormals, never silences a reference component or a chain of them
// in ZAVOLFX for good: once the bad samples are out of every delay and filter window the output is
// finite, and soon after the last of them (half a second where the limiter has to release) it is
// back within 1 dB of the same signal processed without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "component_harness.h"
#include "lfx/property_keys.h"
#include "reference_chain.h"

namespace component_tests {
namespace {

// One vector per channel, in the channel order of the block or the connection.
using Planar = std::vector<std::vector<float>>;

constexpr std::uint32_t kBlockFrames = 480;
constexpr std::size_t kStreamFrames = 135 * kBlockFrames;  // 1.35 s
// Half a second in, well after the chain's start-up hold and fade-in.
constexpr std::size_t kBadAt = 24000;
// How soon after the last bad sample the level is back. A filter starts again from rest at the
// end of the block in which it broke and settles within milliseconds. The limiter ducks at an
// infinite or huge peak, as it should, and then releases with its 100 ms time constant.
constexpr std::size_t kFilterRecoveryFrames = 2400;    // 50 ms
constexpr std::size_t kLimiterRecoveryFrames = 24000;  // 0.5 s
// A bad sample may still come out of a delay that is not latency: the upmixer's surrounds are
// up to 17 ms late, the crossfeed 0.3 ms.
constexpr std::size_t kUnreportedDelayFrames = 960;  // 20 ms
constexpr std::size_t kLevelWindow = 480;
constexpr double kSilenceFloor = 1e-6;
constexpr double kMaxLevelDifferenceDb = 1.0;

// What is put into the stream at kBadAt: `frames` values on the first channel or on every
// channel, each made from the clean sample it replaces.
struct BadInput {
    const char* name;
    std::size_t frames;
    bool everyChannel;
    float (*value)(float clean);
};

const BadInput kBadInputs[] = {
    {"one NaN", 1, false, [](float) { return std::numeric_limits<float>::quiet_NaN(); }},
    {"one +inf", 1, false, [](float) { return std::numeric_limits<float>::infinity(); }},
    {"one -inf", 1, false, [](float) { return -std::numeric_limits<float>::infinity(); }},
    // A square wave at the float limit: sums of two such samples overflow.
    {"0.1 s of +-3e38", 4800, true, [](float clean) { return std::copysign(3e38f, clean); }},
    {"0.1 s of denormals", 4800, true, [](float clean) { return std::copysign(1e-40f, clean); }},
};

constexpr std::uint32_t kStereo = 0x3;
constexpr std::uint32_t kFiveOne = 0x3F;
constexpr std::uint32_t kSevenOne = 0x63F;

// A reference component on its own (component 1 to 6), or ZAVOLFX with all six (component 0)
// and the output layout and settings of the row.
struct Subject {
    const char* name;
    int component;
    std::size_t recoveryFrames;
    std::uint32_t inputMask;
    std::uint32_t outputMask = kStereo;
    std::vector<std::pair<const PROPERTYKEY*, UINT32>> settings = {};
};

void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }

const Subject kSubjects[] = {
    {"Upmixer", 1, kFilterRecoveryFrames, kStereo},
    {"LoudnessStage", 2, kFilterRecoveryFrames, kFiveOne},
    {"DialogEqualizer", 3, kFilterRecoveryFrames, kFiveOne},
    {"HeadphoneDownmixer", 4, kFilterRecoveryFrames, kFiveOne},
    {"SpeakerDownmixer", 5, kFilterRecoveryFrames, kFiveOne},
    {"PeakLimiter", 6, kLimiterRecoveryFrames, kFiveOne},
    // The settings that reach each stage; the names list the components that run. The crossfeed
    // and the widening run only with a nonzero amount (parameter 4).
    {"ChainLimiterOnly_6", 0, kLimiterRecoveryFrames, kStereo},
    {"ChainHeadphones_1246", 0, kLimiterRecoveryFrames, kStereo, kStereo,
     {{&PKEY_Lfx_StereoOutEnable, 1}, {&PKEY_Lfx_StereoOutParam4, 100}}},
    {"ChainSpeakers_1256", 0, kLimiterRecoveryFrames, kStereo, kStereo,
     {{&PKEY_Lfx_StereoOutEnable, 1}, {&PKEY_Lfx_StereoOutSelect, 1}, {&PKEY_Lfx_StereoOutParam4, 100}}},
    {"ChainHeadphonesEqualiser_12346", 0, kLimiterRecoveryFrames, kStereo, kStereo,
     {{&PKEY_Lfx_StereoOutEnable, 1}, {&PKEY_Lfx_StereoOutParam4, 50}, {&PKEY_Lfx_Component3Enable, 1}}},
    {"ChainSevenOneToHeadphones_246", 0, kLimiterRecoveryFrames, kSevenOne, kStereo,
     {{&PKEY_Lfx_StereoOutEnable, 1}, {&PKEY_Lfx_StereoOutParam4, 100}}},
    {"ChainSevenOneToSpeakersEqualiser_2356", 0, kLimiterRecoveryFrames, kSevenOne, kStereo,
     {{&PKEY_Lfx_StereoOutEnable, 1},
      {&PKEY_Lfx_StereoOutSelect, 1},
      {&PKEY_Lfx_StereoOutParam4, 50},
      {&PKEY_Lfx_Component3Enable, 1}}},
    {"ChainStereoToFiveOneEqualiser_136", 0, kLimiterRecoveryFrames, kStereo, kFiveOne,
     {{&PKEY_Lfx_MultiOutEnable, 1}, {&PKEY_Lfx_Component3Enable, 1}}},
    {"ChainStereoToSevenOne_16", 0, kLimiterRecoveryFrames, kStereo, kSevenOne, {{&PKEY_Lfx_MultiOutEnable, 1}}},
    // Every effect off: only the host's delay lines, which pass a bad sample on unchanged.
    {"ChainEffectsOff_DelayLines", 0, kLimiterRecoveryFrames, kStereo, kStereo,
     {{&PKEY_AudioEndpoint_Disable_SysFx, 1}, {&PKEY_Lfx_StereoOutEnable, 1}, {&PKEY_Lfx_Component3Enable, 1}}},
};

struct Processed {
    Planar output;
    std::uint32_t latency = 0;
};

Processed RunComponent(const Subject& s, const Planar& input) {
    const Component c = MakeConfigured(s.component);
    Channels byPosition;
    std::size_t next = 0;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        if ((s.inputMask & (1u << p)) != 0) byPosition[p] = input[next++];
    Processed result;
    for (auto& channel : RunStream(c.processor.get(), s.inputMask, byPosition, kBlockFrames))
        if (!channel.empty()) result.output.push_back(std::move(channel));
    UINT32 latency = 0;
    EXPECT_EQ(S_OK, c.processor->GetLatencyFrames(&latency));
    result.latency = latency;
    return result;
}

Processed RunChain(const Subject& s, const Planar& input) {
    std::vector<float> interleaved(kStreamFrames * input.size());
    for (std::size_t j = 0; j < kStreamFrames; ++j)
        for (std::size_t c = 0; c < input.size(); ++c) interleaved[j * input.size() + c] = input[c][j];
    const ChainOutput out = RunReferenceChain({s.inputMask, s.outputMask, s.settings}, interleaved, kBlockFrames);
    Processed result;
    result.latency = out.latencyFrames;
    const std::size_t frames = out.channels == 0 ? 0 : out.samples.size() / out.channels;
    result.output.assign(out.channels, std::vector<float>(frames));
    for (std::size_t j = 0; j < frames; ++j)
        for (unsigned c = 0; c < out.channels; ++c) result.output[c][j] = out.samples[j * out.channels + c];
    return result;
}

Processed Process(const Subject& s, const Planar& input) {
    return s.component == 0 ? RunChain(s, input) : RunComponent(s, input);
}

// A tone of its own on each channel, so that sums and differences of channels are never silent.
Planar CleanInput(std::uint32_t mask) {
    Planar input;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        if ((mask & (1u << p)) != 0) input.push_back(Sine(500.0f + 130.0f * p, 0.1f, kStreamFrames));
    return input;
}

Planar WithBadInput(Planar input, const BadInput& bad) {
    const std::size_t channels = bad.everyChannel ? input.size() : 1;
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = kBadAt; i < kBadAt + bad.frames; ++i) input[c][i] = bad.value(input[c][i]);
    return input;
}

double LevelDb(const std::vector<float>& x, std::size_t from) {
    const double rms = std::sqrt(Energy(x, from, kLevelWindow) / kLevelWindow);
    return Decibels(std::max(rms, kSilenceFloor));
}

// The first frame from `from` on that is NaN or infinite, or x.size().
std::size_t FirstNonFinite(const std::vector<float>& x, std::size_t from) {
    const auto found = std::find_if(x.begin() + static_cast<std::ptrdiff_t>(from), x.end(),
                                    [](float v) { return !std::isfinite(v); });
    return static_cast<std::size_t>(found - x.begin());
}

// The start of the first 10 ms window from `from` on whose level is more than 1 dB away from the
// clean run's, or x.size(). A NaN level counts as away.
std::size_t FirstLevelApart(const std::vector<float>& x, const std::vector<float>& clean, std::size_t from) {
    for (; from + kLevelWindow <= x.size(); from += kLevelWindow)
        if (!(std::fabs(LevelDb(x, from) - LevelDb(clean, from)) <= kMaxLevelDifferenceDb)) return from;
    return x.size();
}

class BadInputRecoveryTest : public ::testing::TestWithParam<Subject> {};

TEST_P(BadInputRecoveryTest, RecoversOnceTheBadSamplesHavePassed) {
    const Subject& subject = GetParam();
    const Planar clean = CleanInput(subject.inputMask);
    const Processed reference = Process(subject, clean);
    ASSERT_FALSE(reference.output.empty());
    ASSERT_GT(LevelDb(reference.output[0], kStreamFrames - kLevelWindow), -40.0) << "the clean run is silent";
    for (const BadInput& bad : kBadInputs) {
        SCOPED_TRACE(bad.name);
        const Processed got = Process(subject, WithBadInput(clean, bad));
        ASSERT_EQ(got.output.size(), reference.output.size());
        const std::size_t lastBad = kBadAt + bad.frames - 1;
        // A linear-phase FIR holds a sample for twice its latency, and a recursive filter is
        // reset at the end of the block in which it broke.
        const std::size_t passed = lastBad + 1 + 2 * std::size_t{got.latency} + kUnreportedDelayFrames;
        const std::size_t finiteFrom = (passed + kBlockFrames - 1) / kBlockFrames * kBlockFrames;
        const std::size_t recoveredFrom = lastBad + subject.recoveryFrames;
        for (std::size_t c = 0; c < got.output.size(); ++c) {
            const std::vector<float>& x = got.output[c];
            ASSERT_EQ(x.size(), kStreamFrames);
            EXPECT_EQ(FirstNonFinite(x, finiteFrom), x.size())
                << "output channel " << c << ": not finite, expected finite from frame " << finiteFrom;
            EXPECT_EQ(FirstLevelApart(x, reference.output[c], recoveredFrom), x.size())
                << "output channel " << c << ": more than 1 dB from the clean run, expected within 1 dB from frame "
                << recoveredFrom;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ComponentsAndChains, BadInputRecoveryTest, ::testing::ValuesIn(kSubjects),
                         [](const ::testing::TestParamInfo<Subject>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace component_tests
