#include <gtest/gtest.h>

#include "component_harness.h"

namespace component_tests {
namespace {

struct UpmixCase {
    DWORD formatMask;
    std::uint32_t layout;  // the presentMask expected after an upmix
};

void PrintTo(const UpmixCase& c, std::ostream* os) { *os << "output mask " << c.formatMask; }

class UpmixerTest : public ::testing::TestWithParam<UpmixCase> {
protected:
    Component Make() const {
        const FormatPair formats{FloatFormat(3, kRate), FloatFormat(GetParam().formatMask, kRate)};
        return MakeComponent(1, &formats);
    }
};

// Checks that the upmix keeps the energy of any stereo input once the surround delays empty.
TEST_P(UpmixerTest, PreservesEnergy) {
    const std::vector<float> a = Noise(0.5f, 9600, 1);
    const std::vector<float> b = Noise(0.5f, 9600, 2);
    std::vector<float> minusA(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) minusA[i] = -a[i];
    for (const std::vector<float>* right : {&b, &a, static_cast<const std::vector<float>*>(&minusA)}) {
        Component upmixer = Make();
        Channels in;
        in[0] = a;
        in[1] = *right;
        // A second of silence lets the delayed surrounds out.
        in[0].resize(a.size() + 48000, 0.0f);
        in[1].resize(a.size() + 48000, 0.0f);
        std::uint32_t mask = 0;
        const Channels out = RunStream(upmixer.processor.get(), 3, in, 480, &mask);
        EXPECT_EQ(GetParam().layout, mask);
        double energyOut = 0.0;
        for (const auto& channel : out) energyOut += Energy(channel);
        const double energyIn = Energy(in[0]) + Energy(in[1]);
        EXPECT_NEAR(1.0, energyOut / energyIn, 1e-4);
    }
}

// Checks that a mono source stays in the fronts and centre, with nothing in the surrounds.
TEST_P(UpmixerTest, SendsNothingOfMonoToTheSurrounds) {
    Component upmixer = Make();
    const std::vector<float> mono = Noise(0.5f, 4800, 3);
    Channels in;
    in[0] = mono;
    in[1] = mono;
    const Channels out = RunStream(upmixer.processor.get(), 3, in);
    for (std::uint32_t p : {4u, 5u, 9u, 10u})
        for (float v : out[p]) ASSERT_EQ(0.0f, v) << "position " << p;
}

INSTANTIATE_TEST_SUITE_P(OutputLayouts, UpmixerTest,
                         ::testing::Values(UpmixCase{51, 0x33}, UpmixCase{55, 0x37},
                                           UpmixCase{1591, 0x637}, UpmixCase{63, 0x37}));

// Checks that a left impulse meets the five-channel matrix and the 10 and 13 ms surround delays.
TEST(Upmixer, SplitsAnImpulseIntoTheMatrixWithDelayedSurrounds) {
    Component upmixer = MakeConfigured(1);
    Channels in;
    in[0] = Impulse(100, 1.0f, 2400);
    in[1] = std::vector<float>(2400, 0.0f);
    const Channels out = RunStream(upmixer.processor.get(), 3, in, 256);
    struct Expected {
        std::uint32_t position;
        std::size_t frame;
        float value;
    };
    for (const Expected& e : {Expected{0, 100, 0.70710677f}, Expected{1, 100, 0.0f},
                              Expected{2, 100, 0.5f}, Expected{4, 100 + 480, 0.35355338f},
                              Expected{5, 100 + 624, -0.35355338f}}) {
        const std::vector<float>& channel = out[e.position];
        ASSERT_EQ(2400u, channel.size());
        for (std::size_t i = 0; i < channel.size(); ++i)
            ASSERT_FLOAT_EQ(i == e.frame ? e.value : 0.0f, channel[i]) << "position " << e.position << " frame " << i;
    }
}

// Checks that other layouts pass unchanged and old surround history does not come out later.
TEST(Upmixer, PassesOtherLayoutsAndForgetsTheSurroundHistory) {
    Component upmixer = MakeConfigured(1);
    Channels stereo;
    stereo[0] = Noise(0.5f, 480, 4);
    stereo[1] = Noise(0.5f, 480, 5);
    RunStream(upmixer.processor.get(), 3, stereo);

    const Channels surround = OnEvery(0x3F, Noise(0.5f, 480, 6));
    std::uint32_t mask = 0;
    EXPECT_EQ(surround, RunStream(upmixer.processor.get(), 0x3F, surround, 480, &mask));
    EXPECT_EQ(0x3Fu, mask);

    const Channels after = RunStream(upmixer.processor.get(), 3, OnEvery(3, std::vector<float>(960, 0.0f)));
    for (const auto& channel : after)
        for (float v : channel) ASSERT_EQ(0.0f, v);
}

// Checks that a stereo output leaves nothing to upmix: the block passes unchanged.
TEST(Upmixer, LeavesAStereoOutputAlone) {
    const FormatPair formats{FloatFormat(3, kRate), FloatFormat(3, kRate)};
    Component upmixer = MakeComponent(1, &formats);
    Channels in;
    in[0] = Noise(0.5f, 960, 7);
    in[1] = Noise(0.5f, 960, 8);
    std::uint32_t mask = 0;
    EXPECT_EQ(in, RunStream(upmixer.processor.get(), 3, in, 480, &mask));
    EXPECT_EQ(3u, mask);
}

}  // namespace
}  // namespace component_tests
