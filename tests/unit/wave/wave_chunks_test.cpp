#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/wave/wave_bytes.h"
#include "wave/wave_reader.h"

namespace {

using namespace wave_test;

struct Layout {
    const char* name;
    Bytes file;
};

// Reads all frames of a file held in memory, asking for one frame more than it holds.
std::vector<float> ReadAll(const Bytes& file, wave::WaveReader* reader) {
    std::string error;
    EXPECT_TRUE(reader->OpenMemory(file.data(), file.size(), &error)) << error;
    const std::size_t channels = reader->format().channels;
    std::vector<float> samples((reader->frameCount() + 1) * channels);
    const std::size_t frames = reader->Read(samples.data(), reader->frameCount() + 1, &error);
    EXPECT_EQ("", error);
    samples.resize(frames * channels);
    return samples;
}

// Checks that chunks other than fmt and data are skipped wherever they stand, odd-sized ones
// with their pad byte, and that the RIFF size field is not needed to find the chunks.
TEST(WaveChunks, SkipsWhatItDoesNotUse) {
    const Bytes fmt = Chunk("fmt ", FmtBody(Fmt{}));
    const Bytes data = Chunk("data", Pcm16Samples({16384, -16384, 8192, -8192}));
    const Bytes list =
        Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 0});
    const Bytes fact = Chunk("fact", {2, 0, 0, 0});
    const Bytes odd = Chunk("junk", {1, 2, 3});
    Fmt longFmt;
    longFmt.size = 18;
    longFmt.extensionSize = 0;
    Fmt extensibleWithTail;
    extensibleWithTail.tag = 0xFFFE;
    extensibleWithTail.mask = 0x3;
    extensibleWithTail.size = 46;
    Bytes staleRiffSize = RiffWave({fmt, data});
    staleRiffSize[4] = staleRiffSize[5] = staleRiffSize[6] = staleRiffSize[7] = 0;

    const Layout layouts[] = {
        {"Plain", RiffWave({fmt, data})},
        {"ListBeforeFmt", RiffWave({list, fmt, data})},
        {"FactAndOddChunkBetween", RiffWave({fmt, fact, odd, data})},
        {"OddChunkFirst", RiffWave({odd, fmt, odd, data})},
        {"DataBeforeFmt", RiffWave({data, list, fmt})},
        {"TrailingChunkAfterData", RiffWave({fmt, data, list})},
        {"FmtWithExtensionSize", RiffWave({Chunk("fmt ", FmtBody(longFmt)), data})},
        {"ExtensibleWithTail", RiffWave({Chunk("fmt ", FmtBody(extensibleWithTail)), data})},
        {"RiffSizeZero", staleRiffSize},
    };
    const std::vector<float> expected = {0.5f, -0.5f, 0.25f, -0.25f};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        wave::WaveReader reader;
        EXPECT_EQ(expected, ReadAll(layout.file, &reader));
        EXPECT_EQ(2u, reader.frameCount());
        EXPECT_EQ(2u, reader.format().channels);
        EXPECT_EQ(44100u, reader.format().sampleRate);
    }
}

// Checks that an odd-sized data chunk and a trailing partial frame are handled: the partial frame
// is not counted, and the chunk after the pad byte is still found.
TEST(WaveChunks, PartialFrameIsNotCounted) {
    Fmt mono24;
    mono24.channels = 1;
    mono24.bits = 24;
    Fmt stereo16;
    const Bytes odd24 = RiffWave(
        {Chunk("data", {0, 0, 0x40, 0, 0, 0xC0, 0, 0, 0x20}), Chunk("fmt ", FmtBody(mono24))});
    wave::WaveReader reader;
    EXPECT_EQ((std::vector<float>{0.5f, -0.5f, 0.25f}), ReadAll(odd24, &reader));
    EXPECT_EQ(3u, reader.frameCount());

    const Bytes partial =
        RiffWave({Chunk("fmt ", FmtBody(stereo16)), Chunk("data", {0, 0x40, 0, 0xC0, 0, 0x20})});
    std::string error;
    ASSERT_TRUE(reader.OpenMemory(partial.data(), partial.size(), &error)) << error;
    EXPECT_EQ(1u, reader.frameCount());
    float samples[4] = {};
    EXPECT_EQ(1u, reader.Read(samples, 2, &error));
    EXPECT_EQ(0.5f, samples[0]);
    EXPECT_EQ(-0.5f, samples[1]);
    EXPECT_EQ(0.0f, samples[2]);
}

// Checks that the extensible channel mask and valid bits are reported, and that the float
// subformat reads floats as they are.
TEST(WaveChunks, ExtensibleFieldsAreReported) {
    Fmt f;
    f.tag = 0xFFFE;
    f.channels = 1;
    f.bits = 32;
    f.subtypeTag = 3;
    f.mask = 0x4;
    Bytes samples;
    Put32(samples, 0x3FC00000);  // 1.5f
    wave::WaveReader reader;
    EXPECT_EQ((std::vector<float>{1.5f}),
              ReadAll(RiffWave({Chunk("fmt ", FmtBody(f)), Chunk("data", samples)}), &reader));
    EXPECT_EQ(wave::SampleType::Float, reader.format().type);
    EXPECT_EQ(0x4u, reader.format().channelMask);
    EXPECT_EQ(32u, reader.format().validBits);

    // Valid bits of 0 stand for the whole container.
    f.subtypeTag = 1;
    f.bits = 24;
    f.validBits = 0;
    Bytes fmtBody = FmtBody(f);
    fmtBody[18] = fmtBody[19] = 0;
    EXPECT_EQ((std::vector<float>{0.5f}),
              ReadAll(RiffWave({Chunk("fmt ", fmtBody), Chunk("data", {0, 0, 0x40})}), &reader));
    EXPECT_EQ(wave::SampleType::Pcm, reader.format().type);
    EXPECT_EQ(24u, reader.format().validBits);
}

}  // namespace
