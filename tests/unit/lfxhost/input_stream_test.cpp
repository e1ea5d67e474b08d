#include "tools/process/input_stream.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tool_test_files.h"

namespace {

using tooltest::FloatWave;
using tooltest::WriteWave;

// The whole stream of `path` with `sources` at `rate`.
std::vector<float> ReadStream(const std::string& path, std::vector<int> sources, std::uint32_t rate) {
    wave::WaveReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(path, &error)) << error;
    const std::size_t channels = sources.size();
    lfxhost::InputStream stream(&reader, std::move(sources), rate);
    EXPECT_TRUE(stream.Start(&error)) << error;
    std::vector<float> samples;
    std::vector<float> period(480 * channels);
    for (std::size_t got; (got = stream.Read(period.data(), 480, &error)) > 0;) {
        samples.insert(samples.end(), period.begin(), period.begin() + static_cast<std::ptrdiff_t>(got * channels));
    }
    EXPECT_EQ(error, "");
    return samples;
}

// Checks that mono given as stereo comes out the same to the bit whether its one channel is
// resampled before the map doubles it or two equal channels are resampled, and that a map that
// reorders or leaves channels out takes each from its file channel, resampled or not.
TEST(InputStreamTest, ChannelMapAndResamplerInEitherOrder) {
    tooltest::TempFolder folder;
    std::vector<float> mono(9600);
    for (std::size_t j = 0; j < mono.size(); ++j) mono[j] = static_cast<float>(0.5 * std::sin(0.01 * j * j));
    std::vector<float> stereo;
    for (float sample : mono) stereo.insert(stereo.end(), {sample, sample});
    WriteWave(folder.Path("mono.wav"), FloatWave(1, 96000, 0), mono);
    WriteWave(folder.Path("stereo.wav"), FloatWave(2, 96000, 0x3), stereo);
    const std::vector<float> doubled = ReadStream(folder.Path("mono.wav"), {0, 0}, 48000);
    ASSERT_EQ(doubled.size(), 9600u);
    EXPECT_EQ(doubled, ReadStream(folder.Path("stereo.wav"), {0, 1}, 48000));

    std::vector<float> three;
    for (std::size_t j = 0; j < 100; ++j) three.insert(three.end(), {1.0f * j, 2.0f * j, 3.0f * j});
    WriteWave(folder.Path("three.wav"), FloatWave(3, 48000, 0), three);
    const std::vector<float> picked = ReadStream(folder.Path("three.wav"), {2, 0}, 48000);
    ASSERT_EQ(picked.size(), 200u);
    EXPECT_EQ(picked[2 * 7], 21.0f);
    EXPECT_EQ(picked[2 * 7 + 1], 7.0f);
    EXPECT_EQ(ReadStream(folder.Path("three.wav"), {0, 1, 2}, 48000), three);
}

}  // namespace
