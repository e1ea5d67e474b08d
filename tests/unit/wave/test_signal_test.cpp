#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/unit/wave/wave_bytes.h"
#include "wave/test_signal.h"
#include "wave/wave_reader.h"

namespace {

using namespace wave_test;

// Checks the test signal: 32-bit float with the channel mask, a sine of 220 Hz x (c + 1) at 0.25
// on channel c, a click of 0.5 on every channel at each whole second, and nothing above 0.75.
TEST(TestSignal, TonesPerChannelAndClicksEverySecond) {
    ScratchFolder folder;
    const std::string path = folder.File("signal.wav");
    constexpr std::uint32_t kRate = 8000;
    std::string error;
    ASSERT_TRUE(wave::WriteTestSignal(path, 3, 0x7, kRate, 2.5, &error)) << error;

    wave::WaveReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    EXPECT_EQ("32-bit float, 3 channels, 8000 Hz, channel mask 0x7",
              wave::DescribeFormat(reader.format()));
    ASSERT_EQ(20000u, reader.frameCount());
    std::vector<float> samples(3 * 20000);
    ASSERT_EQ(20000u, reader.Read(samples.data(), 20000, &error));

    const double kTwoPi = 6.283185307179586;
    float peak = 0.0f;
    for (std::size_t frame = 0; frame < 20000; ++frame) {
        const double click = frame % kRate == 0 ? 0.5 : 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
            const double tone = 0.25 * std::sin(kTwoPi * 220.0 * static_cast<double>(c + 1) *
                                                static_cast<double>(frame) / kRate);
            const float sample = samples[frame * 3 + c];
            ASSERT_NEAR(tone + click, sample, 1e-6) << "frame " << frame << " channel " << c;
            peak = std::max(peak, std::fabs(sample));
        }
    }
    EXPECT_EQ(0.5f, samples[3 * kRate]);
    EXPECT_EQ(0.5f, samples[3 * 2 * kRate + 2]);
    EXPECT_LE(peak, 0.75f);
}

// Checks that bad arguments are refused with a reason and leave no file.
TEST(TestSignal, RefusesBadArguments) {
    ScratchFolder folder;
    const std::string path = folder.File("signal.wav");
    std::string error;
    EXPECT_FALSE(wave::WriteTestSignal(path, 0, 0, 48000, 1.0, &error));
    EXPECT_EQ("channel count 0", error);
    EXPECT_FALSE(wave::WriteTestSignal(path, 2, 0, 0, 1.0, &error));
    EXPECT_EQ("sample rate 0", error);
    EXPECT_FALSE(wave::WriteTestSignal(path, 2, 0, 48000, -1.0, &error));
    EXPECT_EQ(0u, error.find("duration must be a non-negative number of seconds")) << error;
    EXPECT_FALSE(wave::WriteTestSignal(path, 2, 0, 48000, std::nan(""), &error));
    EXPECT_FALSE(wave::WriteTestSignal(path, 2, 0, 48000, 1e300, &error));
    EXPECT_EQ("duration of 1e+300 s is too long", error);
    // 1.5 PB: more than any disk here has free. Refused before the first block; were it not, the
    // write would stop after a few blocks instead of filling the disk.
    int blocks = 0;
    EXPECT_FALSE(wave::WriteTestSignal(path, 8, 0, 48000, 1e9, &error, [&] { return ++blocks > 3; }));
    EXPECT_EQ(0u, error.find("the file would take 1536000.0 GB, but only ")) << error;
    EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
