// The sample formats and containers the reader takes beyond plain RIFF PCM, and the RF64 the
// writer turns to when RIFF's 32-bit sizes run out.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/wave/wave_bytes.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace {

using namespace wave_test;

Bytes Doubles(std::initializer_list<double> values) {
    Bytes out;
    for (double v : values) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        Put32(out, static_cast<std::uint32_t>(bits));
        Put32(out, static_cast<std::uint32_t>(bits >> 32));
    }
    return out;
}

Fmt Mono(std::uint16_t tag, std::uint16_t bits) {
    Fmt f;
    f.tag = tag;
    f.channels = 1;
    f.bits = bits;
    return f;
}

Fmt ExtensibleMono(std::uint16_t subtype, std::uint16_t bits, std::uint16_t validBits) {
    Fmt f = Mono(0xFFFE, bits);
    f.subtypeTag = subtype;
    f.validBits = validBits;
    return f;
}

struct Decoded {
    const char* name;
    Fmt fmt;
    Bytes data;
    std::vector<float> samples;
};

// Checks every stored sample type against values worked out by hand: 8-bit PCM is unsigned
// around 128, 32-bit full scale is 1 (as libsndfile and ffmpeg read it), 24 bits in a 32-bit
// container scale as 32-bit, 64-bit float rounds to float, and A-law and mu-law expand to the
// 16-bit steps of G.711.
TEST(WaveFormats, EveryStoredTypeDecodes) {
    const Decoded cases[] = {
        {"Pcm8", Mono(1, 8), {0x00, 0x80, 0xFF}, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {"Pcm32FullScale", Mono(1, 32), {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}, {1.0f, -1.0f}},
        {"Pcm24In32", ExtensibleMono(1, 32, 24), {0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xC0},
         {8388607.0f / 8388608.0f, -0.5f}},
        {"Float64", Mono(3, 64), Doubles({0.5, -2.0, 1e-3}), {0.5f, -2.0f, static_cast<float>(1e-3)}},
        {"Float64Extensible", ExtensibleMono(3, 64, 64), Doubles({0.25}), {0.25f}},
        {"ALaw", Mono(6, 8), {0xD5, 0x55, 0xAA, 0x2A}, {8 / 32768.0f, -8 / 32768.0f, 32256 / 32768.0f, -32256 / 32768.0f}},
        {"MuLaw", Mono(7, 8), {0xFF, 0x80, 0x00, 0xFE}, {0.0f, 32124 / 32768.0f, -32124 / 32768.0f, 8 / 32768.0f}},
        {"MuLawExtensible", ExtensibleMono(7, 8, 8), {0x80}, {32124 / 32768.0f}},
    };
    for (const Decoded& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = RiffWave({Chunk("fmt ", FmtBody(c.fmt)), Chunk("data", c.data)});
        wave::WaveReader reader;
        std::string error;
        ASSERT_TRUE(reader.OpenMemory(file.data(), file.size(), &error)) << error;
        std::vector<float> read(c.samples.size() + 1, 9.0f);
        EXPECT_EQ(c.samples.size(), reader.Read(read.data(), read.size(), &error)) << error;
        read.resize(c.samples.size());
        EXPECT_EQ(c.samples, read);
    }
}

// An RF64 file: "RF64", a ds64 chunk with the real sizes, 0xFFFFFFFF in the 32-bit fields.
Bytes Rf64(const Bytes& fmt, const Bytes& data, std::uint64_t ds64Data) {
    Bytes ds64;
    Put32(ds64, 0xFFFFFFFFu);
    Put32(ds64, 0);
    Put32(ds64, static_cast<std::uint32_t>(ds64Data));
    Put32(ds64, static_cast<std::uint32_t>(ds64Data >> 32));
    Put32(ds64, 0);
    Put32(ds64, 0);
    Put32(ds64, 0);
    Bytes file = RiffWave({Chunk("ds64", ds64), Chunk("fmt ", fmt), CutChunk("data", 0xFFFFFFFFu, data)});
    std::memcpy(file.data(), "RF64", 4);
    return file;
}

// Wave64: chunks named by GUID with 64-bit sizes that count their own 24-byte header, bodies
// aligned to 8 bytes.
Bytes Wave64Chunk(const char* id, const Bytes& body) {
    static const std::uint8_t kTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    Bytes out;
    out.reserve(24 + body.size() + 8);
    PutId(out, id);
    out.insert(out.end(), std::begin(kTail), std::end(kTail));
    const std::uint64_t size = 24 + body.size();
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size >> 32));
    Append(out, body);
    while (out.size() % 8 != 0) out.push_back(0);
    return out;
}

Bytes Wave64(const Bytes& fmt, const Bytes& data) {
    static const std::uint8_t kRiff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    Bytes chunks = Wave64Chunk("wave", {});
    chunks.resize(16);  // the form GUID alone
    Append(chunks, Wave64Chunk("JUNK", Bytes(5, 0)));
    Append(chunks, Wave64Chunk("fmt ", fmt));
    Append(chunks, Wave64Chunk("data", data));
    Bytes out(std::begin(kRiff), std::end(kRiff));
    const std::uint64_t size = 24 + chunks.size();
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size >> 32));
    Append(out, chunks);
    return out;
}

struct Container {
    const char* name;
    Bytes file;
    std::uint64_t frames;
    const char* warning;
};

// Checks the containers and the sizes streaming writers leave: RF64 and Wave64 read like RIFF, a
// placeholder data size (ffmpeg's 0xFFFFFFFF, sox's 0x7FFFF000) reads to the end of the file, and
// data cut shorter than declared is read as far as it goes with a warning naming both sizes.
TEST(WaveFormats, ContainersAndStreamedSizes) {
    const Bytes fmt = FmtBody(Fmt{});
    const Bytes data = Pcm16Samples({1, 2, 3, 4, 5, 6});
    Bytes placeholderRiff = RiffWave({Chunk("fmt ", fmt), CutChunk("data", 0xFFFFFFFFu, data)});
    placeholderRiff[4] = placeholderRiff[5] = placeholderRiff[6] = placeholderRiff[7] = 0xFF;
    const Container cases[] = {
        {"Rf64", Rf64(fmt, data, data.size()), 3, ""},
        {"Wave64", Wave64(fmt, data), 3, ""},
        {"PlaceholderFfmpeg", placeholderRiff, 3, ""},
        {"PlaceholderSox", RiffWave({Chunk("fmt ", fmt), CutChunk("data", 0x7FFFF000u, data)}), 3, ""},
        {"Truncated", RiffWave({Chunk("fmt ", fmt), CutChunk("data", 1000, data)}), 3,
         "data chunk truncated: 1000 bytes declared, 12 present; reading what is there"},
    };
    for (const Container& c : cases) {
        SCOPED_TRACE(c.name);
        wave::WaveReader reader;
        std::string error;
        ASSERT_TRUE(reader.OpenMemory(c.file.data(), c.file.size(), &error)) << error;
        EXPECT_EQ(c.frames, reader.frameCount());
        EXPECT_EQ(c.warning, reader.warning());
        float read[8] = {};
        EXPECT_EQ(c.frames, reader.Read(read, 8, &error)) << error;
        EXPECT_EQ(6.0f / 32768.0f, read[5]);
    }
}

// Checks that an empty data chunk reads as empty, and that samples after it (a streaming writer
// that left the size at 0) are named in a warning, while a chunk after it is not.
TEST(WaveFormats, EmptyDataChunkWarnsOfSamplesAfterIt) {
    const Bytes fmt = FmtBody(Fmt{});
    const struct {
        const char* name;
        Bytes file;
        const char* warning;
    } cases[] = {
        {"SamplesAfter", RiffWave({Chunk("fmt ", fmt), CutChunk("data", 0, Pcm16Samples({1, 2, 3, 4}))}),
         "the data chunk declares 0 bytes, but more follows it; a writer that streamed may have left the size "
         "at 0, and nothing was read"},
        {"ChunkAfter", RiffWave({Chunk("fmt ", fmt), Chunk("data", {}), Chunk("LIST", {'I', 'N', 'F', 'O'})}), ""},
        {"NothingAfter", RiffWave({Chunk("fmt ", fmt), Chunk("data", {})}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wave::WaveReader reader;
        std::string error;
        ASSERT_TRUE(reader.OpenMemory(c.file.data(), c.file.size(), &error)) << error;
        EXPECT_EQ(reader.frameCount(), 0u);
        EXPECT_EQ(reader.warning(), c.warning);
    }
}

#ifdef _WIN32
SKIPPED_IN_THIS_BUILD(TEST, WaveFormats, Wave64ReadsFromAStream, "reads through a FIFO, a Linux thing")
#else
// Checks that Wave64 reads from a stream (a FIFO, which is never sought) as from a file: its
// 40-byte header is looked at after the 12 bytes that tell the containers apart.
TEST(WaveFormats, Wave64ReadsFromAStream) {
    const Bytes file = Wave64(FmtBody(Fmt{}), Pcm16Samples({1, 2, 3, 4, 5, 6}));
    const wave_test::ScratchFolder folder;
    const std::string fifo = folder.File("in.w64");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { wave_test::WriteFileBytes(fifo, file); });
    wave::WaveReader reader;
    std::string error;
    const bool opened = reader.Open(fifo, &error);
    float read[8] = {};
    const std::size_t frames = opened ? reader.Read(read, 8, &error) : 0;
    writer.join();
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(frames, 3u) << error;
    EXPECT_EQ(6.0f / 32768.0f, read[5]);
}
#endif

// Checks that a Wave64 chunk whose 64-bit size would wrap the offset of the next chunk back onto
// itself ends the walk instead of reading the same chunk for ever.
TEST(WaveFormats, Wave64ChunkSizeNearTheTopEndsTheWalk) {
    Bytes file = Wave64(FmtBody(Fmt{}), Pcm16Samples({1, 2}));
    const std::size_t junkSize = 40 + 16;  // after the file header, the JUNK chunk's GUID
    for (std::uint64_t size : {~std::uint64_t{0} - 6, ~std::uint64_t{0}}) {
        SCOPED_TRACE(size);
        for (int i = 0; i < 8; ++i) file[junkSize + i] = static_cast<std::uint8_t>(size >> (8 * i));
        wave::WaveReader reader;
        std::string error;
        EXPECT_FALSE(reader.OpenMemory(file.data(), file.size(), &error));
        EXPECT_EQ("missing fmt chunk", error);
    }
}

const wave::WaveFormat kStereo16 = {wave::SampleType::Pcm, 2, 44100, 16, 16, 0};

// Checks that the writer reserves room for ds64 and becomes RF64 exactly when the RIFF size would
// pass its limit (or always, when asked), that the reader reads the result back, and that with
// RF64 refused an output known to be too large is refused at Open, before anything is written.
TEST(WaveFormats, WriterTurnsToRf64PastTheLimit) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    const std::vector<float> samples(2 * 11, 0.25f);
    // 72 bytes of header after the first 8, then 4 bytes a frame: 10 frames reach 112 exactly.
    struct Case {
        std::size_t frames;
        wave::Rf64Mode mode;
        const char* id;
    };
    const Case cases[] = {
        {10, wave::Rf64Mode::Auto, "RIFF"},
        {11, wave::Rf64Mode::Auto, "RF64"},
        {1, wave::Rf64Mode::Always, "RF64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::string error;
        wave::WaveWriter writer(112);
        wave::WriterOptions options;
        options.rf64 = c.mode;
        ASSERT_TRUE(writer.Open(path, kStereo16, options, &error)) << error;
        ASSERT_TRUE(writer.Write(samples.data(), c.frames, &error)) << error;
        ASSERT_TRUE(writer.Commit(&error)) << error;
        const Bytes file = ReadFileBytes(path);
        ASSERT_EQ(80 + 4 * c.frames, file.size());
        EXPECT_EQ(0, std::memcmp(file.data(), c.id, 4));
        const bool rf64 = std::string(c.id) == "RF64";
        EXPECT_EQ(rf64 ? 0xFFFFFFFFu : file.size() - 8, Get32(file, 4));
        EXPECT_EQ(0, std::memcmp(&file[12], rf64 ? "ds64" : "JUNK", 4));
        if (rf64) {
            EXPECT_EQ(file.size() - 8, Get32(file, 20));
            EXPECT_EQ(4 * c.frames, Get32(file, 28));
            EXPECT_EQ(c.frames, Get32(file, 36));
        }
        wave::WaveReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        EXPECT_EQ(c.frames, reader.frameCount());
    }
    std::string error;
    wave::WaveWriter writer(112);
    wave::WriterOptions options;
    options.rf64 = wave::Rf64Mode::Never;
    options.expectedFrames = 20;
    EXPECT_FALSE(writer.Open(folder.File("big.wav"), kStereo16, options, &error));
    EXPECT_EQ("output exceeds the 4 GiB RIFF limit", error);
    EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());
}

// Checks that 16-bit output with dither stays within one step of the undithered value, differs
// from it somewhere, and keeps silence and full scale inside the range.
TEST(WaveFormats, DitherAddsAtMostOneStep) {
    ScratchFolder folder;
    std::vector<float> samples(2 * 4000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 400.0f - 0.25f;
    samples[0] = 1.0f;
    samples[1] = -1.0f;
    std::vector<std::vector<float>> read;
    for (const bool dither : {false, true}) {
        std::string error;
        wave::WaveWriter writer;
        wave::WriterOptions options;
        options.dither = dither;
        const std::string path = folder.File(dither ? "dither.wav" : "plain.wav");
        ASSERT_TRUE(writer.Open(path, kStereo16, options, &error)) << error;
        ASSERT_TRUE(writer.Write(samples.data(), 4000, &error)) << error;
        ASSERT_TRUE(writer.Commit(&error)) << error;
        wave::WaveReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        std::vector<float> values(samples.size());
        ASSERT_EQ(4000u, reader.Read(values.data(), 4000, &error));
        read.push_back(values);
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_LE(std::abs(read[0][i] - read[1][i]), 1.0f / 32768.0f) << i;
        differing += read[0][i] != read[1][i];
    }
    EXPECT_GT(differing, samples.size() / 4);
    EXPECT_GE(read[1][1], -1.0f);
    EXPECT_LT(read[1][0], 1.0f);
}

}  // namespace
