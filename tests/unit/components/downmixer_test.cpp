#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "component_harness.h"

namespace component_tests {
namespace {

// The parameters the two downmixers share, set through each one's own control interface.
void SetShared(const Component& c, int n, UINT32 amount, UINT32 lfePercent, UINT32 component1Active) {
    if (n == 4) {
        auto* control = static_cast<ComponentControl4*>(c.control.get());
        control->SetParam4(amount);
        control->SetParam5(lfePercent);
        control->SetComponent1Active(component1Active);
    } else {
        auto* control = static_cast<ComponentControl5*>(c.control.get());
        control->SetParam4(amount);
        control->SetParam5(lfePercent);
        control->SetComponent1Active(component1Active);
    }
}

class DownmixerTest : public ::testing::TestWithParam<int> {};

// Checks that with its effect at 0 % a downmixer passes a stereo block bit for bit.
TEST_P(DownmixerTest, PassesStereoUnchangedWithoutEffect) {
    Component c = MakeConfigured(GetParam());
    SetShared(c, GetParam(), 0, 0, 1);
    Channels in;
    in[0] = Noise(0.5f, 4800, 1);
    in[1] = Noise(0.5f, 4800, 2);
    std::uint32_t mask = 0;
    EXPECT_EQ(in, RunStream(c.processor.get(), 3, in, 480, &mask));
    EXPECT_EQ(3u, mask);
}

struct FoldCase {
    std::uint32_t mask;
    std::uint32_t position;
    UINT32 lfePercent;
    UINT32 component1Active;
    float left;
    float right;
};

// Checks that each channel is folded down with its gain, normalised over the channels present.
TEST_P(DownmixerTest, FoldsEachChannelWithNormalisedGains) {
    // 5.1 collects power 2 per side, so its gains are scaled by 0.7071; the low-frequency channel
    // dropped or mixed in; an upmixed five-channel block folded at -6 dB; 7.1 with back centre;
    // a lone centre brought back to unit power.
    const FoldCase cases[] = {
        {0x3F, 0, 0, 1, 0.70710677f, 0.0f},  {0x3F, 2, 0, 1, 0.5f, 0.5f},
        {0x3F, 5, 0, 1, 0.0f, 0.5f},         {0x3F, 3, 0, 1, 0.0f, 0.0f},
        {0x3F, 3, 100, 1, 0.57735027f, 0.57735027f},
        {0x37, 2, 0, 1, 0.40824829f, 0.40824829f}, {0x37, 2, 0, 0, 0.5f, 0.5f},
        {0x73F, 8, 0, 0, 0.30151134f, 0.30151134f}, {0x4, 2, 0, 0, 1.0f, 1.0f},
    };
    for (const FoldCase& f : cases) {
        Component c = MakeConfigured(GetParam());
        SetShared(c, GetParam(), 0, f.lfePercent, f.component1Active);
        TestBlock t;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            if ((f.mask & (1u << p)) != 0) std::fill_n(t.Channel(p), 64, 0.0f);
        t.Channel(f.position)[10] = 1.0f;
        t.block.presentMask = f.mask;
        t.block.frameCount = 64;
        ASSERT_EQ(S_OK, c.processor->Process(&t.block, &t.block));
        EXPECT_EQ(3u, t.block.presentMask);
        EXPECT_NEAR(f.left, t.Channel(0)[10], 1e-6) << "mask " << f.mask << " position " << f.position;
        EXPECT_NEAR(f.right, t.Channel(1)[10], 1e-6) << "mask " << f.mask << " position " << f.position;
    }
}

// Checks that parameter values far outside their ranges keep the output finite and bounded.
TEST_P(DownmixerTest, ClampsEveryParameterValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float floats[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -1e30f, 0.0f, 1e30f};
    const UINT32 words[] = {0u, 1u, 299u, 2001u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (int k = 0; k < 6; ++k) {
        Component c = MakeConfigured(GetParam());
        SetShared(c, GetParam(), words[k], words[k], words[k]);
        if (GetParam() == 4) {
            auto* control = static_cast<ComponentControl4*>(c.control.get());
            control->SetParam2(floats[k]);
            control->SetParam3(words[k]);
        }
        const Channels out = RunStream(c.processor.get(), 0x3F, OnEvery(0x3F, Noise(0.25f, 4800, 3)));
        for (std::uint32_t p : {0u, 1u}) {
            for (float v : out[p]) ASSERT_TRUE(std::isfinite(v));
            EXPECT_LT(PeakOf(out[p]), 2.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HeadphoneAndSpeaker, DownmixerTest, ::testing::Values(4, 5));

// Level in dB of each output side for a sine on the given input sides.
struct SideLevels {
    double left;
    double right;
};

SideLevels Levels(const Component& c, float frequency, float leftGain, float rightGain) {
    const std::vector<float> sine = Sine(frequency, 0.1f, 48000);
    Channels in;
    in[0] = sine;
    in[1] = sine;
    for (auto& v : in[0]) v *= leftGain;
    for (auto& v : in[1]) v *= rightGain;
    const Channels out = RunStream(c.processor.get(), 3, in);
    return {Decibels(SineAmplitude(out[0], frequency, 24000, 24000) / 0.1),
            Decibels(SineAmplitude(out[1], frequency, 24000, 24000) / 0.1)};
}

// Checks that the crossfeed feeds low tones at the feed level and keeps centred tones level.
TEST(HeadphoneDownmixer, CrossfeedsLowFrequenciesAtTheFeedLevel) {
    Component c = MakeConfigured(4);
    SideLevels hardLeft = Levels(c, 100.0f, 1.0f, 0.0f);
    EXPECT_NEAR(-4.5, hardLeft.right - hardLeft.left, 0.3);
    const SideLevels high = Levels(c, 10000.0f, 1.0f, 0.0f);
    EXPECT_LT(high.right - high.left, -20.0);
    const SideLevels centred = Levels(c, 200.0f, 1.0f, 1.0f);
    EXPECT_NEAR(0.0, centred.left, 0.1);
    EXPECT_NEAR(0.0, centred.right, 0.1);

    Component weaker = MakeConfigured(4);
    static_cast<ComponentControl4*>(weaker.control.get())->SetParam2(9.0f);
    hardLeft = Levels(weaker, 100.0f, 1.0f, 0.0f);
    EXPECT_NEAR(-9.0, hardLeft.right - hardLeft.left, 0.3);
}

// Checks that widening raises the upper side by the set amount and leaves mono bit for bit.
TEST(SpeakerDownmixer, WidensTheUpperSideAndLeavesMonoAlone) {
    Component c = MakeConfigured(5);
    SideLevels side = Levels(c, 3000.0f, 1.0f, -1.0f);
    EXPECT_NEAR(Decibels(1.5), side.left, 0.2);
    EXPECT_NEAR(Decibels(1.5), side.right, 0.2);
    static_cast<ComponentControl5*>(c.control.get())->SetParam4(100);
    side = Levels(c, 3000.0f, 1.0f, -1.0f);
    EXPECT_NEAR(Decibels(2.0), side.left, 0.2);
    const SideLevels low = Levels(c, 40.0f, 1.0f, -1.0f);
    EXPECT_NEAR(0.0, low.left, 0.3);

    Component fresh = MakeConfigured(5);
    static_cast<ComponentControl5*>(fresh.control.get())->SetParam4(100);
    Channels mono;
    mono[0] = Noise(0.5f, 4800, 4);
    mono[1] = mono[0];
    EXPECT_EQ(mono, RunStream(fresh.processor.get(), 3, mono));
}

}  // namespace
}  // namespace component_tests
