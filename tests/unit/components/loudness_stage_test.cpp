#include <gtest/gtest.h>

#include "component_harness.h"

namespace component_tests {
namespace {

// Gain in dB of the loudness stage at `frequency` in steady state, on every channel of `mask`,
// for the given chain state.
std::vector<double> GainsAt(float frequency, UINT32 component1Active, UINT32 stereoOutSelect,
                            std::uint32_t mask = 3) {
    Component stage = MakeConfigured(2);
    auto* control = static_cast<ComponentControl2*>(stage.control.get());
    EXPECT_EQ(S_OK, control->SetChainState(component1Active, stereoOutSelect));
    const Channels out = RunStream(stage.processor.get(), mask, OnEvery(mask, Sine(frequency, 0.1f, 96000)));
    std::vector<double> gains;
    for (const auto& channel : out)
        if (!channel.empty()) gains.push_back(Decibels(SineAmplitude(channel, frequency, 48000, 48000) / 0.1));
    return gains;
}

struct ShelfCase {
    float frequency;
    UINT32 component1Active;
    UINT32 stereoOutSelect;
    double decibels;
};

void PrintTo(const ShelfCase& c, std::ostream* os) {
    *os << c.frequency << " Hz, state " << c.component1Active << "/" << c.stereoOutSelect;
}

class LoudnessShelfTest : public ::testing::TestWithParam<ShelfCase> {};

// Checks that the chain state selects the shelf gains and the middle stays flat.
TEST_P(LoudnessShelfTest, LiftsTheEndsOfTheSpectrum) {
    const ShelfCase c = GetParam();
    for (double gain : GainsAt(c.frequency, c.component1Active, c.stereoOutSelect))
        EXPECT_NEAR(c.decibels, gain, 0.35);
}

INSTANTIATE_TEST_SUITE_P(
    ChainStates, LoudnessShelfTest,
    ::testing::Values(ShelfCase{25.0f, 0, 0, 4.0}, ShelfCase{25.0f, 1, 0, 2.0},
                      ShelfCase{25.0f, 1, 1, 2.0}, ShelfCase{1000.0f, 0, 0, 0.0},
                      ShelfCase{1000.0f, 1, 1, 0.0}, ShelfCase{20000.0f, 0, 0, 1.0},
                      ShelfCase{20000.0f, 0, 1, 2.0}, ShelfCase{20000.0f, 1, 7, 2.0}));

// Checks that every present channel of a 7.1 block, LFE included, gets the same treatment.
TEST(LoudnessStage, TreatsEveryPresentChannelAlike) {
    const std::vector<double> gains = GainsAt(25.0f, 0, 0, 0x73F);
    ASSERT_EQ(9u, gains.size());
    for (double gain : gains) EXPECT_NEAR(gains.front(), gain, 1e-6);
}

}  // namespace
}  // namespace component_tests
