// The measure verb's analysis on signals made here, whose answers are known exactly: the
// response of a gain and of a one-pole low-pass, an impulse's arrival, and the fade phases of a
// tone faded by a known ramp.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tools/measure/fade_phases.h"
#include "tools/measure/impulse_arrival.h"
#include "tools/measure/response.h"
#include "tools/measure/stimulus.h"

namespace {

using namespace lfxhost::measure;

constexpr std::uint32_t kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Interleaves per-channel signals.
std::vector<float> Interleave(const std::vector<std::vector<float>>& channels) {
    std::vector<float> out(channels[0].size() * channels.size());
    for (std::size_t j = 0; j < channels[0].size(); ++j) {
        for (std::size_t c = 0; c < channels.size(); ++c) out[j * channels.size() + c] = channels[c][j];
    }
    return out;
}

// y[n] = a x[n] + (1 - a) y[n - 1], with `delay` frames in front and a tail of `tail` frames.
std::vector<float> OnePole(const std::vector<float>& x, double a, std::size_t delay, std::size_t tail) {
    std::vector<float> y(delay + x.size() + tail, 0.0f);
    double state = 0.0;
    for (std::size_t n = 0; n < x.size() + tail; ++n) {
        state = a * (n < x.size() ? x[n] : 0.0) + (1.0 - a) * state;
        y[delay + n] = static_cast<float>(state);
    }
    return y;
}

double OnePoleDb(double a, double hz) {
    const std::complex<double> z = std::polar(1.0, -2.0 * kPi * hz / kRate);
    return 20.0 * std::log10(a / std::abs(1.0 - (1.0 - a) * z));
}

// Checks that a sweep through a one-pole low-pass on one channel and a delayed gain of 0.5 on
// another is measured within 0.1 dB of their exact responses at every point from 20 Hz to the
// Nyquist frequency, and at 1 kHz; a silent third channel is reported as silent.
TEST(MeasureResponseTest, KnownFiltersWithinATenthOfADecibel) {
    const std::vector<float> sweep = LogSweep(kRate, kRate, 10.0, kRate / 2.0, 0.1);
    const std::size_t frames = sweep.size() + kRate / 2;
    const double a = 0.2;
    std::vector<float> lowPass = OnePole(sweep, a, 0, frames - sweep.size());
    std::vector<float> halved = Placed(sweep, 123, frames);
    for (float& s : halved) s *= 0.5f;
    const Response response =
        MeasureResponse(sweep, Interleave({lowPass, halved, std::vector<float>(frames, 0.0f)}), 3, kRate);

    ASSERT_EQ(response.channelsDb.size(), 3u);
    ASSERT_EQ(response.frequencies.front(), 20.0);
    ASSERT_EQ(response.frequencies.back(), 24000.0);
    for (std::size_t i = 0; i < response.frequencies.size(); ++i) {
        const double hz = response.frequencies[i];
        EXPECT_NEAR(response.channelsDb[0][i], OnePoleDb(a, hz), 0.1) << hz << " Hz";
        EXPECT_NEAR(response.channelsDb[1][i], -6.0206, 0.1) << hz << " Hz";
        EXPECT_EQ(response.channelsDb[2][i], kSilentDb) << hz << " Hz";
    }
    EXPECT_NEAR(response.spotDb[0], OnePoleDb(a, 1000.0), 0.1);
    EXPECT_NEAR(response.spotDb[1], -6.0206, 0.1);
    EXPECT_EQ(response.spotDb[2], kSilentDb);
}

// Checks that the arrival is the frame of the largest sample over all channels, counted from the
// impulse, that the earliest of equal peaks wins, and that a silent output finds none.
TEST(ImpulseArrivalTest, LargestSampleFromTheImpulseOn) {
    std::vector<float> out(2 * 1000, 0.0f);
    out[2 * 50 + 0] = 0.9f;   // before the impulse: ignored
    out[2 * 340 + 1] = -0.5f;  // the peak, on the second channel
    out[2 * 400 + 0] = 0.5f;  // as large, later
    out[2 * 341 + 0] = 0.2f;
    const ImpulseArrival arrival = FindImpulseArrival(out, 2, 100);
    EXPECT_TRUE(arrival.found);
    EXPECT_EQ(arrival.delayFrames, 240u);
    EXPECT_EQ(arrival.channel, 1u);
    EXPECT_EQ(arrival.peak, 0.5f);
    EXPECT_FALSE(FindImpulseArrival(std::vector<float>(2000, 0.0f), 2, 100).found);
}

// A stereo tone of `period` samples, shaped by `gain` per frame; the second channel is the first
// at half level.
std::vector<float> ShapedTone(std::size_t frames, std::uint32_t period, double (*gain)(std::size_t)) {
    const std::vector<float> tone = Tone(frames, period, 0.25);
    std::vector<float> out(2 * frames);
    for (std::size_t j = 0; j < frames; ++j) {
        const float g = static_cast<float>(gain(j));
        out[2 * j] = g * tone[j];
        out[2 * j + 1] = g * 0.5f * tone[j];
    }
    return out;
}

// A linear fade over 480 frames from frame 1000, 300 silent frames, then a fade over 480 frames
// up to twice the level.
constexpr std::size_t kDownStart = 1000, kHoldStart = 1480, kHoldEnd = 1780, kUpEnd = 2260;
double RampGain(std::size_t j) {
    if (j < kDownStart) return 1.0;
    if (j < kHoldStart) return static_cast<double>(kHoldStart - j) / 481.0;
    if (j < kHoldEnd) return 0.0;
    if (j < kUpEnd) return 2.0 * static_cast<double>(j - kHoldEnd + 1) / 481.0;
    return 2.0;
}
double NoFade(std::size_t) { return 1.0; }
double ShortDip(std::size_t j) { return j >= 1500 && j < 1510 ? 0.0 : 1.0; }

// Checks that the phases of an exactly repeating output come out frame-exact, with the levels
// before and after, and that an output without a hold, or with only a short run of zeros, is
// reported as not faded.
TEST(FadePhasesTest, FrameExactPhasesOfARepeatingTone) {
    constexpr std::uint32_t kPeriod = 48;
    const FadePhases phases = FindFadePhases(ShapedTone(4000, kPeriod, &RampGain), 2, kPeriod, 960, 4000);
    ASSERT_TRUE(phases.found);
    EXPECT_EQ(phases.downStart, kDownStart);
    EXPECT_EQ(phases.holdStart, kHoldStart);
    EXPECT_EQ(phases.holdEnd, kHoldEnd);
    EXPECT_EQ(phases.upEnd, kUpEnd);
    EXPECT_NEAR(phases.levelAfter / phases.levelBefore, 2.0, 1e-6);

    for (double (*gain)(std::size_t) : {&NoFade, &ShortDip}) {
        EXPECT_FALSE(FindFadePhases(ShapedTone(4000, kPeriod, gain), 2, kPeriod, 960, 4000).found);
    }
}

}  // namespace
