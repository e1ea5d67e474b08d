#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/wave/wave_bytes.h"
#include "wave/wave_format.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace {

using namespace wave_test;
using wave::SampleType;
using wave::WaveFormat;

struct RoundTrip {
    const char* name;
    WaveFormat format;
    std::uint16_t expectedTag;
};

// Every format the writer produces and the reader converts, with the tag the file must carry.
const RoundTrip kRoundTrips[] = {
    {"Pcm16Stereo", {SampleType::Pcm, 2, 44100, 16, 16, 0}, 0x0001},
    {"Pcm24Mono", {SampleType::Pcm, 1, 48000, 24, 24, 0}, 0x0001},
    {"Pcm32Stereo", {SampleType::Pcm, 2, 96000, 32, 32, 0}, 0x0001},
    {"FloatStereo", {SampleType::Float, 2, 48000, 32, 32, 0}, 0x0003},
    {"FloatSixChannelsMasked", {SampleType::Float, 6, 48000, 32, 32, 0x3F}, 0xFFFE},
    {"Pcm16ThreeChannelsUnmasked", {SampleType::Pcm, 3, 32000, 16, 16, 0}, 0xFFFE},
    {"Pcm24MonoMasked", {SampleType::Pcm, 1, 44100, 24, 24, 0x4}, 0xFFFE},
    {"Pcm20In24", {SampleType::Pcm, 2, 44100, 24, 20, 0x3}, 0xFFFE},
    {"Pcm32EightChannels", {SampleType::Pcm, 8, 48000, 32, 32, 0x63F}, 0xFFFE},
};

// Samples every format stores exactly: multiples of 2^-15 within [-1, 1).
std::vector<float> ExactSamples(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const long step = static_cast<long>((i * 7919) % 65536) - 32768;
        samples[i] = static_cast<float>(step) / 32768.0f;
    }
    return samples;
}

void ExpectSameFormat(const WaveFormat& expected, const WaveFormat& actual) {
    EXPECT_EQ(expected.type, actual.type);
    EXPECT_EQ(expected.channels, actual.channels);
    EXPECT_EQ(expected.sampleRate, actual.sampleRate);
    EXPECT_EQ(expected.bitsPerSample, actual.bitsPerSample);
    EXPECT_EQ(expected.validBits, actual.validBits);
    EXPECT_EQ(expected.channelMask, actual.channelMask);
}

// Checks that each format survives writing and reading unchanged, with the format tag it needs,
// RIFF and data sizes that match the file, and the pad byte an odd data size needs.
TEST(WaveRoundTrip, EveryFormatComesBackExactly) {
    ScratchFolder folder;
    constexpr std::size_t kFrames = 1001;
    for (const RoundTrip& trip : kRoundTrips) {
        SCOPED_TRACE(trip.name);
        const std::string path = folder.File(std::string(trip.name) + ".wav");
        const std::vector<float> written = ExactSamples(kFrames * trip.format.channels);
        std::string error;
        {
            wave::WaveWriter writer;
            ASSERT_TRUE(writer.Open(path, trip.format, &error)) << error;
            // Two writes, so a second call continues where the first ended.
            ASSERT_TRUE(writer.Write(written.data(), 500, &error)) << error;
            ASSERT_TRUE(
                writer.Write(written.data() + 500 * trip.format.channels, kFrames - 500, &error))
                << error;
            ASSERT_TRUE(writer.Commit(&error)) << error;
        }

        // The header ends after the fmt chunk of its tag, a fact chunk for all but plain PCM,
        // and the data chunk header.
        const Bytes file = ReadFileBytes(path);
        // After the RIFF header, a JUNK chunk holds the place of ds64 should the file need RF64.
        const std::size_t header =
            36 + (trip.expectedTag == 0x0001 ? 44 : (trip.expectedTag == 0x0003 ? 58 : 80));
        const std::uint32_t dataBytes = kFrames * wave::BlockAlign(trip.format);
        ASSERT_EQ(header + dataBytes + (dataBytes & 1), file.size());
        EXPECT_EQ(0, std::memcmp(&file[12], "JUNK", 4));
        EXPECT_EQ(trip.expectedTag, Get16(file, 20 + 36));
        EXPECT_EQ(file.size() - 8, Get32(file, 4));
        EXPECT_EQ(0, std::memcmp(&file[header - 8], "data", 4));
        EXPECT_EQ(dataBytes, Get32(file, header - 4));
        if (trip.expectedTag != 0x0001) {
            EXPECT_EQ(0, std::memcmp(&file[header - 20], "fact", 4));
            EXPECT_EQ(kFrames, Get32(file, header - 12));
        }

        wave::WaveReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        ExpectSameFormat(trip.format, reader.format());
        ASSERT_EQ(kFrames, reader.frameCount());
        std::vector<float> read(written.size() + trip.format.channels, -7.0f);
        EXPECT_EQ(kFrames, reader.Read(read.data(), kFrames + 1, &error));
        EXPECT_EQ("", error);
        read.resize(written.size());
        EXPECT_EQ(written, read);
        EXPECT_EQ(0u, reader.Read(read.data(), 1, &error));
        EXPECT_EQ("", error);
    }
}

struct Quantized {
    float input;
    std::int32_t step16;
    std::int32_t step24;
    // 20 valid bits in a 24-bit container: the step of 20 bits, at the top of the container.
    std::int32_t step20in24;
};

// Checks that PCM output clamps to [-1, 1], rounds to the nearest step of its valid bits (halves
// away from zero), maps +1 to the largest step and NaN to silence, while float output keeps every
// value.
TEST(WaveRoundTrip, PcmClampsAndRoundsFloatKeepsValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quantized cases[] = {
        {1.0f, 32767, 8388607, 8388592},
        {-1.0f, -32768, -8388608, -8388608},
        {2.5f, 32767, 8388607, 8388592},
        {-3.0f, -32768, -8388608, -8388608},
        {std::numeric_limits<float>::infinity(), 32767, 8388607, 8388592},
        {nan, 0, 0, 0},
        {0.25f / 32768.0f, 0, 64, 64},
        {0.5f / 32768.0f, 1, 128, 128},
        {-0.5f / 32768.0f, -1, -128, -128},
        {0.75f / 32768.0f, 1, 192, 192},
        {0.5f / 8388608.0f, 0, 1, 0},
        {-1.5f / 524288.0f, 0, -24, -32},
    };
    std::vector<float> inputs;
    for (const Quantized& c : cases) {
        inputs.push_back(c.input);
    }
    ScratchFolder folder;
    struct Container {
        std::uint16_t bits;
        std::uint16_t validBits;
        std::int32_t Quantized::*step;
    };
    for (const Container& c :
         {Container{16, 16, &Quantized::step16}, Container{24, 24, &Quantized::step24},
          Container{24, 20, &Quantized::step20in24}}) {
        SCOPED_TRACE(c.validBits);
        const std::string path = folder.File("pcm" + std::to_string(c.validBits) + ".wav");
        std::string error;
        wave::WaveWriter writer;
        ASSERT_TRUE(writer.Open(path, {SampleType::Pcm, 1, 8000, c.bits, c.validBits, 0}, &error))
            << error;
        ASSERT_TRUE(writer.Write(inputs.data(), inputs.size(), &error));
        ASSERT_TRUE(writer.Commit(&error)) << error;

        wave::WaveReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        std::vector<float> read(inputs.size());
        ASSERT_EQ(inputs.size(), reader.Read(read.data(), read.size(), &error));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(static_cast<float>(cases[i].*c.step) / std::ldexp(1.0f, c.bits - 1), read[i]);
        }
    }

    const std::string path = folder.File("float.wav");
    std::string error;
    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(path, {SampleType::Float, 1, 8000, 32, 32, 0}, &error)) << error;
    ASSERT_TRUE(writer.Write(inputs.data(), inputs.size(), &error));
    ASSERT_TRUE(writer.Commit(&error)) << error;
    wave::WaveReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    std::vector<float> read(inputs.size());
    ASSERT_EQ(inputs.size(), reader.Read(read.data(), read.size(), &error));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (std::isnan(inputs[i])) {
            EXPECT_TRUE(std::isnan(read[i]));
        } else {
            EXPECT_EQ(inputs[i], read[i]);
        }
    }
}

// Checks the PCM scaling at the extremes of each container: the most negative step is -1 and the
// largest is (2^(bits-1) - 1) / 2^(bits-1), which for 32 bits rounds to 1 in float, as libsndfile
// and ffmpeg read it.
TEST(WaveRoundTrip, PcmExtremesAreScaledByTheirStep) {
    struct Extreme {
        std::uint16_t bits;
        Bytes samples;
        float largest;
    };
    const Extreme extremes[] = {
        {16, {0xFF, 0x7F, 0x00, 0x80}, 32767.0f / 32768.0f},
        {24, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}, 8388607.0f / 8388608.0f},
        {32, {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}, 1.0f},
    };
    for (const Extreme& e : extremes) {
        SCOPED_TRACE(e.bits);
        Fmt fmt;
        fmt.channels = 1;
        fmt.bits = e.bits;
        const Bytes file = RiffWave({Chunk("fmt ", FmtBody(fmt)), Chunk("data", e.samples)});
        wave::WaveReader reader;
        std::string error;
        ASSERT_TRUE(reader.OpenMemory(file.data(), file.size(), &error)) << error;
        float read[2] = {};
        ASSERT_EQ(2u, reader.Read(read, 2, &error));
        EXPECT_EQ(e.largest, read[0]);
        EXPECT_EQ(-1.0f, read[1]);
    }
}

// Checks the one-line description of formats.
TEST(WaveFormatText, DescribesTypeChannelsRateAndMask) {
    EXPECT_EQ("16-bit PCM, 2 channels, 44100 Hz",
              wave::DescribeFormat({SampleType::Pcm, 2, 44100, 16, 16, 0}));
    EXPECT_EQ("32-bit float, 1 channel, 48000 Hz",
              wave::DescribeFormat({SampleType::Float, 1, 48000, 32, 32, 0}));
    EXPECT_EQ("20-bit PCM in 24-bit containers, 6 channels, 96000 Hz, channel mask 0x3F",
              wave::DescribeFormat({SampleType::Pcm, 6, 96000, 24, 20, 0x3F}));
}

}  // namespace
