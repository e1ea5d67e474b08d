#include <gtest/gtest.h>

#include "component_harness.h"

namespace component_tests {
namespace {

constexpr std::uint32_t kAllSlots = 0x73F;

Component MakeEqualizer(float rate, const UINT32* boost) {
    Component eq = MakeConfigured(3, rate);
    if (boost != nullptr) static_cast<ComponentControl3*>(eq.control.get())->SetParam1(*boost);
    return eq;
}

struct LatencyCase {
    float rate;
    UINT32 boost;
    UINT32 latency;
};

void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.rate << " Hz, " << c.boost << " dB"; }

class DialogLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

// Checks that an impulse on every channel comes out exactly the reported latency later.
TEST_P(DialogLatencyTest, ReportedLatencyIsTheMeasuredDelay) {
    // The latency is (taps - 1) / 2 of a filter of about 10 ms, at most 1023 taps. The delayed
    // channels, and at 0 dB the fronts too, carry the impulse unchanged.
    const LatencyCase c = GetParam();
    Component eq = MakeEqualizer(c.rate, &c.boost);
    UINT32 latency = 0;
    ASSERT_EQ(S_OK, eq.processor->GetLatencyFrames(&latency));
    EXPECT_EQ(c.latency, latency);
    const std::size_t at = 50;
    const Channels out = RunStream(eq.processor.get(), kAllSlots, OnEvery(kAllSlots, Impulse(at, 1.0f, 3000)), 300);
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if ((kAllSlots & (1u << p)) == 0) continue;
        EXPECT_EQ(at + latency, PeakIndex(out[p])) << "position " << p;
        if (p > 2 || c.boost == 0) {
            EXPECT_EQ(Impulse(at + latency, 1.0f, 3000), out[p]) << "position " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DialogLatencyTest,
                         ::testing::Values(LatencyCase{44100.0f, 0, 221}, LatencyCase{48000.0f, 0, 240},
                                           LatencyCase{48000.0f, 12, 240}, LatencyCase{96000.0f, 6, 480},
                                           LatencyCase{192000.0f, 12, 511}));

// Gain in dB at `frequency` on each channel of 5.1, measured after the filter has settled.
std::vector<double> GainsAt(float frequency, const UINT32* boost) {
    Component eq = MakeEqualizer(48000.0f, boost);
    const Channels out = RunStream(eq.processor.get(), 0x3F, OnEvery(0x3F, Sine(frequency, 0.1f, 48000)));
    std::vector<double> gains;
    for (std::uint32_t p = 0; p < 6; ++p)
        gains.push_back(Decibels(SineAmplitude(out[p], frequency, 24000, 24000) / 0.1));
    return gains;
}

// Checks that the boost lifts only the presence band of the fronts, by the clamped set amount.
TEST(DialogEqualizer, LiftsThePresenceBandOfTheFronts) {
    const UINT32 twelve = 12;
    const UINT32 huge = 0xFFFFFFFFu;
    const struct {
        const UINT32* boost;
        double presence;
    } cases[] = {{nullptr, 6.0}, {&twelve, 12.0}, {&huge, 12.0}};
    for (const auto& c : cases) {
        const std::vector<double> presence = GainsAt(2000.0f, c.boost);
        const std::vector<double> low = GainsAt(150.0f, c.boost);
        const std::vector<double> high = GainsAt(12000.0f, c.boost);
        for (std::uint32_t p = 0; p < 6; ++p) {
            EXPECT_NEAR(p < 3 ? c.presence : 0.0, presence[p], 0.3) << "position " << p;
            EXPECT_NEAR(0.0, low[p], 0.3) << "position " << p;
            EXPECT_NEAR(0.0, high[p], 0.3) << "position " << p;
        }
    }
}

// Checks that a filtered front and a delayed channel stay aligned outside the presence band.
TEST(DialogEqualizer, KeepsTheChannelsAligned) {
    const UINT32 twelve = 12;
    Component eq = MakeEqualizer(48000.0f, &twelve);
    const Channels out = RunStream(eq.processor.get(), 0x3F, OnEvery(0x3F, Sine(100.0f, 0.5f, 9600)), 512);
    for (std::size_t i = 1000; i < out[0].size(); ++i) ASSERT_NEAR(out[4][i], out[0][i], 0.01f) << i;
}

}  // namespace
}  // namespace component_tests
