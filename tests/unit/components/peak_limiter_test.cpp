#include <gtest/gtest.h>

#include <cmath>

#include "component_harness.h"

namespace component_tests {
namespace {

constexpr float kCeiling = 0.89125094f;

UINT32 LatencyOf(const Component& c) {
    UINT32 frames = 0;
    EXPECT_EQ(S_OK, c.processor->GetLatencyFrames(&frames));
    return frames;
}

// Bursts of a loud sine between stretches of a quiet one.
std::vector<float> SineBursts(float loud, std::size_t frames) {
    std::vector<float> x = Sine(1000.0f, 0.1f, frames);
    const std::vector<float> burst = Sine(1000.0f, loud, frames);
    for (std::size_t i = 0; i < frames; ++i)
        if ((i / 4800) % 3 == 1) x[i] = burst[i];
    return x;
}

// A quiet sine with single-frame spikes, the hardest case for a limiter without look-ahead.
std::vector<float> Spikes(std::size_t frames) {
    std::vector<float> x = Sine(440.0f, 0.3f, frames);
    for (std::size_t i = 1000; i < frames; i += 2999) x[i] = (i % 2 == 0) ? 50.0f : -50.0f;
    return x;
}

struct LoudCase {
    const char* name;
    std::vector<float> (*signal)();
    std::uint32_t blockFrames;
};

void PrintTo(const LoudCase& c, std::ostream* os) { *os << c.name << " in blocks of " << c.blockFrames; }

class PeakLimiterCeilingTest : public ::testing::TestWithParam<LoudCase> {};

// Checks that no output sample ever exceeds the ceiling, whatever the signal and block size.
TEST_P(PeakLimiterCeilingTest, NeverExceedsTheCeiling) {
    const LoudCase c = GetParam();
    Component limiter = MakeConfigured(6);
    Channels in = OnEvery(0x3F, c.signal());
    // The channels differ, so the shared gain must follow the loudest of them.
    for (std::size_t i = 0; i < in[4].size(); ++i) in[4][i] *= 0.5f;
    in[5] = Noise(0.2f, in[0].size(), 9);
    const Channels out = RunStream(limiter.processor.get(), 0x3F, in, c.blockFrames);
    for (std::uint32_t p = 0; p < 6; ++p) {
        ASSERT_EQ(in[p].size(), out[p].size());
        for (float v : out[p]) ASSERT_LE(std::fabs(v), kCeiling);
    }
    // The limiter does limit, rather than silence: loud passages come out near the ceiling.
    EXPECT_GT(PeakOf(out[0]), 0.8f * kCeiling);
}

INSTANTIATE_TEST_SUITE_P(
    LoudSignals, PeakLimiterCeilingTest,
    ::testing::Values(LoudCase{"noise", [] { return Noise(4.0f, 48000, 1); }, 480},
                      LoudCase{"noise", [] { return Noise(4.0f, 48000, 2); }, 1},
                      LoudCase{"sine bursts", [] { return SineBursts(3.0f, 48000); }, 1024},
                      LoudCase{"sine bursts", [] { return SineBursts(1.0f, 48000); }, 37},
                      LoudCase{"spikes", [] { return Spikes(48000); }, 441}));

// Checks that the latency is the measured delay and signals within the ceiling pass unchanged.
TEST(PeakLimiter, DelaysByTheReportedLatencyAndPassesQuietSignals) {
    for (float rate : {44100.0f, 48000.0f}) {
        Component limiter = MakeConfigured(6, rate);
        const UINT32 latency = LatencyOf(limiter);
        EXPECT_EQ(rate == 48000.0f ? 240u : 221u, latency);
        Channels in;
        in[0] = Impulse(10, 0.5f, 2000);
        in[1] = Sine(1000.0f, 0.8f, 2000, rate);
        const Channels out = RunStream(limiter.processor.get(), 3, in, 256);
        EXPECT_EQ(Impulse(10 + latency, 0.5f, 2000), out[0]);
        for (std::size_t i = 0; i + latency < out[1].size(); ++i) ASSERT_EQ(in[1][i], out[1][i + latency]);
    }
}

// Checks that the gain ramps down across the look-ahead and releases smoothly back to unity.
TEST(PeakLimiter, RampsDownAheadOfAPeakAndReleasesSmoothly) {
    Component limiter = MakeConfigured(6);
    const UINT32 latency = LatencyOf(limiter);
    const std::size_t burstStart = 4800;
    const std::size_t burstEnd = 7200;
    std::vector<float> in(96000, 0.25f);  // a constant level makes the gain readable per frame
    for (std::size_t i = burstStart; i < burstEnd; ++i) in[i] = 2.0f;
    Channels channels;
    channels[0] = in;
    channels[1] = in;
    const Channels out = RunStream(limiter.processor.get(), 3, channels);
    auto gain = [&](std::size_t frame) { return out[0][frame + latency] / in[frame]; };

    EXPECT_EQ(1.0f, gain(burstStart - latency - 1));
    const float halfway = gain(burstStart - latency / 2);
    EXPECT_GT(halfway, 0.5f);
    EXPECT_LT(halfway, 0.75f);
    EXPECT_NEAR(kCeiling / 2.0f, gain(burstStart), 1e-6f);
    for (std::size_t i = burstEnd + 1; i + latency < out[0].size(); ++i)
        ASSERT_GE(gain(i), gain(i - 1)) << i;
    EXPECT_GT(gain(in.size() - latency - 1), 0.999f);
}

}  // namespace
}  // namespace component_tests
