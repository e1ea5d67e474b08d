#include "lfx/fade_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "test_block.h"

namespace {

constexpr std::uint32_t kStereo = (1u << kFrontLeft) | (1u << kFrontRight);

class FadeControllerTest : public ::testing::Test {
protected:
    // Runs a stream of ones, front left and right, through the controller in blocks and returns
    // the front-left output, which is the gain of each frame. Records the first frame of every
    // block that begins in Holding, where the host would apply its configuration.
    std::vector<float> Run(std::uint32_t frames, std::uint32_t blockFrames,
                           std::uint32_t rate = 48000) {
        std::vector<float> gains;
        holdingBlockStarts.clear();
        for (std::uint32_t start = 0; start < frames; start += blockFrames) {
            const std::uint32_t n = std::min(blockFrames, frames - start);
            if (fade.GetState() == Holding) holdingBlockStarts.push_back(start);
            test.Fill(kFrontLeft, 1.0f);
            test.Fill(kFrontRight, 1.0f);
            test.block.presentMask = kStereo;
            test.block.sampleRate = rate;
            test.block.frameCount = n;
            fade.ApplyFade(&test.block);
            for (std::uint32_t j = 0; j < n; ++j)
                EXPECT_EQ(test.Channel(kFrontRight)[j], test.Channel(kFrontLeft)[j]);
            gains.insert(gains.end(), test.Channel(kFrontLeft), test.Channel(kFrontLeft) + n);
        }
        return gains;
    }

    // The gain at frame t of a ramp that starts at frame rampStart from position startPosition,
    // in a stream cut into blocks of blockFrames: every block begins a new run of the ramp, whose
    // base is the position reached, and the gain steps by rampStep from there.
    float RampGain(std::uint32_t t, std::uint32_t rampStart, std::uint32_t blockFrames,
                   int direction, std::int32_t startPosition) const {
        const std::uint32_t runStart = std::max(rampStart, t / blockFrames * blockFrames);
        const std::int32_t position =
            startPosition + direction * static_cast<std::int32_t>(runStart - rampStart);
        const float base = static_cast<float>(position) * fade.rampStep;
        return (static_cast<float>(t - runStart) * fade.rampStep) * static_cast<float>(direction) +
               base;
    }

    FadeController fade;
    TestBlock test;
    std::vector<std::uint32_t> holdingBlockStarts;
};

class FadeControllerRateTest
    : public ::testing::TestWithParam<std::pair<std::uint32_t, std::int32_t>> {};

// Checks that the ramp is 100 ms of the stream's rate, truncated, with a float step of 1 / frames.
TEST_P(FadeControllerRateTest, RampLengthFollowsRate) {
    FadeController fade;
    TestBlock test;
    test.block.sampleRate = GetParam().first;
    fade.ApplyFade(&test.block);
    EXPECT_EQ(fade.rampFrames, GetParam().second);
    EXPECT_EQ(fade.rampStep, 1.0f / static_cast<float>(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Rates, FadeControllerRateTest,
                         ::testing::Values(std::pair{48000u, 4800}, std::pair{44100u, 4410}));

// Checks that a fresh stream is silent for 3072 frames, then fades in exactly over 4800.
TEST_F(FadeControllerTest, FreshStreamHoldsThenFadesIn) {
    const std::vector<float> gains = Run(3072 + 4800 + 1024, 1024);
    EXPECT_EQ(holdingBlockStarts, (std::vector<std::uint32_t>{0, 1024, 2048, 3072}));
    for (std::uint32_t t = 0; t < gains.size(); ++t) {
        if (t < 3072)
            ASSERT_EQ(gains[t], 0.0f) << t;
        else if (t < 3072 + 4800)
            ASSERT_EQ(gains[t], RampGain(t, 3072, 1024, +1, 0)) << t;
        else
            ASSERT_EQ(gains[t], 1.0f) << t;
    }
    EXPECT_EQ(gains[3073], fade.rampStep);
    EXPECT_FALSE(fade.IsActive());
}

// Checks that a request at gain 1 gives 4800 frames down, 3072 silent and 4800 up, in 480s.
TEST_F(FadeControllerTest, RequestMidStreamFadesDownHoldsAndFadesUp) {
    Run(17 * 480, 480);
    ASSERT_FALSE(fade.IsActive());

    fade.RequestRestart();
    const std::vector<float> gains = Run(4800 + 3072 + 4800 + 960, 480);
    // The configuration would change first in the block at frame 4800, the first to begin silent.
    ASSERT_FALSE(holdingBlockStarts.empty());
    EXPECT_EQ(holdingBlockStarts.front(), 4800u);
    EXPECT_EQ(holdingBlockStarts.back(), 7680u);
    for (std::uint32_t t = 0; t < gains.size(); ++t) {
        if (t < 4800)
            ASSERT_EQ(gains[t], RampGain(t, 0, 480, -1, 4800)) << t;
        else if (t < 4800 + 3072)
            ASSERT_EQ(gains[t], 0.0f) << t;
        else if (t < 4800 + 3072 + 4800)
            ASSERT_EQ(gains[t], RampGain(t, 7872, 480, +1, 0)) << t;
        else
            ASSERT_EQ(gains[t], 1.0f) << t;
    }
    EXPECT_GT(gains[4799], 0.0f);
}

// Checks that a request during the hold starts the hold again from its beginning.
TEST_F(FadeControllerTest, RequestWhileHoldingRestartsTheHold) {
    Run(2048, 1024);
    fade.RequestRestart();
    const std::vector<float> gains = Run(4096, 1024);
    for (std::uint32_t t = 0; t <= 3072; ++t) ASSERT_EQ(gains[t], 0.0f) << t;
    EXPECT_EQ(gains[3073], fade.rampStep);
}

// Checks that a request during the fade-in fades down from the gain reached.
TEST_F(FadeControllerTest, RequestWhileFadingInFadesDownFromTheGainReached) {
    Run(3072 + 2048, 1024);
    fade.RequestRestart();
    const std::vector<float> gains = Run(3072, 1024);
    EXPECT_EQ(gains[0], 2048.0f * fade.rampStep);
    for (std::uint32_t t = 0; t < 2048; ++t)
        ASSERT_EQ(gains[t], RampGain(t, 0, 1024, -1, 2048)) << t;
    for (std::uint32_t t = 2048; t < 3072; ++t) ASSERT_EQ(gains[t], 0.0f) << t;
}

// Checks that a block of 0 frames only lets a pending restart take effect.
TEST_F(FadeControllerTest, ZeroFrameBlockOnlyStartsAPendingRestart) {
    test.block.presentMask = kStereo;
    test.block.sampleRate = 48000;
    test.block.frameCount = 0;
    fade.ApplyFade(&test.block);
    EXPECT_EQ(fade.GetState(), FadingOut);
    EXPECT_EQ(fade.restartPending, 0u);
    EXPECT_EQ(fade.rampPosition, 0);
    fade.ApplyFade(&test.block);
    EXPECT_EQ(fade.GetState(), FadingOut);
    EXPECT_EQ(fade.holdFrames, 0u);
}

// Checks that the hold writes true zeros and skips positions without a buffer.
TEST_F(FadeControllerTest, HoldWritesZerosAndSkipsPositionsWithoutBuffer) {
    test.Channel(kFrontLeft)[0] = std::numeric_limits<float>::quiet_NaN();
    test.Channel(kFrontLeft)[1] = -std::numeric_limits<float>::infinity();
    test.Channel(kFrontLeft)[2] = -0.5f;
    test.block.presentMask = (1u << kFrontLeft) | (1u << kFrontLeftOfCenter);
    test.block.sampleRate = 48000;
    test.block.frameCount = 3;
    fade.ApplyFade(&test.block);
    for (std::uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(test.Channel(kFrontLeft)[j], 0.0f) << j;
        EXPECT_FALSE(std::signbit(test.Channel(kFrontLeft)[j])) << j;
    }
    EXPECT_EQ(fade.holdFrames, 3u);
}

// Checks that a fade-down after a rate change starts from the current gain, never above 1.
TEST_F(FadeControllerTest, RateChangeKeepsTheGainAtRestart) {
    Run(17 * 480, 480, 48000);
    ASSERT_FALSE(fade.IsActive());
    fade.RequestRestart();
    const std::vector<float> gains = Run(4410 + 10, 441, 44100);
    EXPECT_EQ(fade.rampFrames, 4410);
    EXPECT_FLOAT_EQ(gains[0], 1.0f);
    for (float gain : gains) ASSERT_LE(gain, gains[0]);
    EXPECT_GT(gains[4409], 0.0f);
    EXPECT_EQ(gains[4410], 0.0f);
}

}  // namespace
