#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "tests/unit/wave/wave_bytes.h"
#include "wave/wave_header.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace {

using namespace wave_test;
using wave::SampleType;
using wave::WaveFormat;

const WaveFormat kStereo16 = {SampleType::Pcm, 2, 44100, 16, 16, 0};
const Bytes kOldContent = {'o', 'l', 'd'};
const wave::WriterOptions kNoRf64 = {wave::Rf64Mode::Never, false, wave::kUnknownFrames};

// Checks that the file appears only at Commit: until then only a temporary file exists beside
// it, and a writer destroyed without Commit leaves neither the file nor the temporary behind.
TEST(WaveWriterAtomic, NothingAtThePathBeforeCommit) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    const std::vector<float> samples(2 * 100, 0.5f);
    std::string error;
    {
        wave::WaveWriter writer;
        ASSERT_TRUE(writer.Open(path, kStereo16, &error)) << error;
        ASSERT_TRUE(writer.Write(samples.data(), 100, &error)) << error;
        const std::vector<std::string> names = folder.Names();
        ASSERT_EQ(1u, names.size());
        EXPECT_EQ(0u, names[0].rfind(".out.wav.lfxhost-", 0)) << names[0];
    }
    EXPECT_TRUE(folder.Names().empty());

    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(path, kStereo16, &error)) << error;
    ASSERT_TRUE(writer.Write(samples.data(), 100, &error)) << error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());
    EXPECT_FALSE(writer.Commit(&error));
    EXPECT_EQ("no output file is open", error);
}

// Checks that Commit replaces an existing file, and that an abandoned writer leaves an existing
// file as it was.
TEST(WaveWriterAtomic, ReplacesOnlyAtCommit) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    WriteFileBytes(path, kOldContent);
    const float frame[2] = {0.25f, -0.25f};
    std::string error;
    {
        wave::WaveWriter writer;
        ASSERT_TRUE(writer.Open(path, kStereo16, &error)) << error;
        ASSERT_TRUE(writer.Write(frame, 1, &error)) << error;
    }
    EXPECT_EQ(kOldContent, ReadFileBytes(path));
    EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());

    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(path, kStereo16, &error)) << error;
    ASSERT_TRUE(writer.Write(frame, 1, &error)) << error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());
    wave::WaveReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    EXPECT_EQ(1u, reader.frameCount());
}

// Checks that a second Open abandons the first file, removing its temporary.
TEST(WaveWriterAtomic, ReopenAbandonsTheFirstFile) {
    ScratchFolder folder;
    std::string error;
    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("first.wav"), kStereo16, &error)) << error;
    ASSERT_TRUE(writer.Open(folder.File("second.wav"), kStereo16, &error)) << error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(std::vector<std::string>{"second.wav"}, folder.Names());
}

// Checks that output paths that cannot be written are refused at Open and leave nothing behind.
TEST(WaveWriterAtomic, UnwritablePathsAreRefusedAtOpen) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "taken");
    std::string error;
    wave::WaveWriter writer;
    EXPECT_FALSE(writer.Open(folder.File("missing/out.wav"), kStereo16, &error));
    EXPECT_EQ(0u, error.find("cannot create a temporary file beside ")) << error;
    EXPECT_FALSE(writer.Open(folder.File("taken"), kStereo16, &error));
    EXPECT_EQ(folder.File("taken") + " is a directory", error);
    EXPECT_FALSE(writer.Open("", kStereo16, &error));
    EXPECT_EQ("no output path given", error);
    EXPECT_EQ(std::vector<std::string>{"taken"}, folder.Names());
    const float frame[2] = {};
    EXPECT_FALSE(writer.Write(frame, 1, &error));
    EXPECT_EQ("no output file is open", error);
}

// Checks that formats the writer cannot store are refused with the field and its value.
TEST(WaveWriterFormats, RefusesWhatItCannotStore) {
    struct Refused {
        WaveFormat format;
        const char* error;
    };
    const Refused refused[] = {
        {{SampleType::Pcm, 0, 44100, 16, 16, 0}, "channel count 0"},
        {{SampleType::Pcm, 2, 0, 16, 16, 0}, "sample rate 0"},
        {{SampleType::Pcm, 2, 44100, 12, 12, 0}, "unsupported bits per sample: 12"},
        {{SampleType::Pcm, 2, 44100, 8, 8, 0}, "cannot write 8-bit PCM"},
        {{SampleType::ALaw, 2, 44100, 8, 8, 0}, "cannot write A-law"},
        {{SampleType::Float, 2, 44100, 64, 64, 0}, "cannot write 64-bit float"},
        {{SampleType::Pcm, 2, 44100, 16, 20, 0}, "valid bits 20 exceed container bits 16"},
        {{SampleType::Float, 20000, 48000, 32, 32, 0},
         "block align 80000 of 20000 channels exceeds 65535 bytes"},
        {{SampleType::Float, 16000, 0x10000000, 32, 32, 0},
         "byte rate 17179869184000 exceeds 32 bits"},
    };
    ScratchFolder folder;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.error);
        std::string error;
        wave::WaveWriter writer;
        EXPECT_FALSE(writer.Open(folder.File("out.wav"), r.format, &error));
        EXPECT_EQ(r.error, error);
    }
    EXPECT_TRUE(folder.Names().empty());
}

// Checks the RIFF size rule at the 4 GiB boundary: the size counts the header after its first 8
// bytes, the samples and the pad byte of an odd data size.
TEST(WaveWriterLimit, RiffSizeAtTheBoundary) {
    EXPECT_EQ(0xFFFFFFFFu, wave::kRiffSizeLimit);
    EXPECT_EQ(36u, wave::RiffSize(44, 0));
    EXPECT_EQ(36u + 4u, wave::RiffSize(44, 3));
    // With a 44-byte header the largest data chunk is even; one byte more needs a pad byte too.
    const std::uint64_t largest = wave::kRiffSizeLimit - 36 - 1;
    EXPECT_EQ(wave::kRiffSizeLimit - 1, wave::RiffSize(44, largest));
    EXPECT_EQ(wave::kRiffSizeLimit + 1, wave::RiffSize(44, largest + 1));
    // With a 45-byte header (never written, but the rule holds) an even size reaches the limit.
    EXPECT_EQ(wave::kRiffSizeLimit, wave::RiffSize(45, largest - 1));
}

// Checks that without RF64 a write that would pass the RIFF limit is refused whole, removes the
// temporary file at once so Commit fails, and leaves an existing file as it was.
TEST(WaveWriterLimit, RefusesToGrowPastTheLimit) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    WriteFileBytes(path, kOldContent);
    // 36 bytes of header after the first 8, then 4 bytes a frame: 10 frames reach 76 exactly.
    const std::vector<float> samples(2 * 11, 0.1f);
    std::string error;
    {
        wave::WaveWriter writer(76);
        ASSERT_TRUE(writer.Open(path, kStereo16, kNoRf64, &error)) << error;
        ASSERT_TRUE(writer.Write(samples.data(), 10, &error)) << error;
        ASSERT_TRUE(writer.Commit(&error)) << error;
        EXPECT_EQ(84u, ReadFileBytes(path).size());
    }
    {
        wave::WaveWriter writer(76);
        ASSERT_TRUE(writer.Open(path, kStereo16, kNoRf64, &error)) << error;
        ASSERT_TRUE(writer.Write(samples.data(), 9, &error)) << error;
        EXPECT_FALSE(writer.Write(samples.data(), 2, &error));
        EXPECT_EQ("output exceeds the 4 GiB RIFF limit", error);
        EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());
        EXPECT_FALSE(writer.Write(samples.data(), 1, &error));
        EXPECT_EQ("an earlier write to " + path + " failed", error);
        EXPECT_FALSE(writer.Commit(&error));
        EXPECT_EQ("an earlier write to " + path + " failed; nothing was written", error);
    }
    EXPECT_EQ(84u, ReadFileBytes(path).size());

    // A frame count whose byte count would wrap 64 bits is refused as well, without reading.
    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(path, kStereo16, &error)) << error;
    EXPECT_FALSE(writer.Write(samples.data(), SIZE_MAX, &error));
    EXPECT_EQ("output exceeds 2^62 bytes", error);
}

// Sends standard output to a new file at `path` while `run` runs, as a shell's redirection would,
// so that what a writer streams to "-" can be read back. Nothing else may write to standard output
// meanwhile: `run` makes no assertion.
template <class Run>
void WithStandardOutputIn(const std::string& path, Run run) {
    std::fflush(stdout);
#ifdef _WIN32
    const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    const int saved = _dup(_fileno(stdout));
    _dup2(file, _fileno(stdout));
    _close(file);
    run();
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
#else
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int saved = dup(fileno(stdout));
    dup2(file, fileno(stdout));
    close(file);
    run();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
#endif
}

// Checks that a stream whose header announced a frame count holds exactly that many frames when
// fewer were written: the header, the data and the stream's length agree, the frames written
// first and silence after them, with the pad byte of an odd data size.
TEST(WaveWriterStream, FewerFramesThanAnnouncedArePaddedWithSilence) {
    const struct {
        const char* name;
        WaveFormat format;
        std::uint64_t announced;
        std::size_t written;
    } cases[] = {
        {"one short", kStereo16, 4, 3},
        {"two short", kStereo16, 5, 3},
        {"all", kStereo16, 3, 3},
        {"none", kStereo16, 4, 0},
        {"several blocks of silence", kStereo16, 2500, 100},
        {"one past a block of silence", kStereo16, 1125, 100},
        {"odd data size", {SampleType::Pcm, 1, 44100, 24, 24, 0}, 3, 1},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> samples(c.written * c.format.channels, 0.5f);
        wave::WriterOptions options;
        options.expectedFrames = c.announced;
        std::string error;
        bool opened = false;
        bool wrote = false;
        bool committed = false;
        const std::string path = folder.File("stream.wav");
        WithStandardOutputIn(path, [&] {
            wave::WaveWriter writer;
            opened = writer.Open("-", c.format, options, &error);
            wrote = opened && writer.Write(samples.data(), c.written, &error);
            committed = wrote && writer.Commit(&error);
        });
        ASSERT_TRUE(opened && wrote && committed) << error;
        const Bytes stream = ReadFileBytes(path);
        ASSERT_GE(stream.size(), 8u);
        EXPECT_EQ(stream.size(), 8 + Get32(stream, 4));
        EXPECT_EQ(0u, stream.size() % 2);
        wave::WaveReader reader;
        ASSERT_TRUE(reader.OpenMemory(stream.data(), stream.size(), &error)) << error;
        EXPECT_EQ("", reader.warning());
        EXPECT_EQ(c.announced, reader.frameCount());
        std::vector<float> read((c.announced + 1) * c.format.channels, -1.0f);
        EXPECT_EQ(c.announced, reader.Read(read.data(), c.announced + 1, &error)) << error;
        read.resize(c.announced * c.format.channels);
        std::vector<float> expected(read.size(), 0.0f);
        std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(samples.size()), 0.5f);
        EXPECT_EQ(expected, read);
    }
}

// Checks that a float stream of unknown length carries the placeholders in its RIFF and data
// sizes but a fact count of 0, which readers take as unknown, and reads back to its end.
TEST(WaveWriterStream, UnknownLengthStoresNoFrameCount) {
    const WaveFormat format = {SampleType::Float, 2, 48000, 32, 32, 0};
    const std::vector<float> samples(2 * 10, 0.25f);
    ScratchFolder folder;
    const std::string path = folder.File("stream.wav");
    std::string error;
    bool done = false;
    WithStandardOutputIn(path, [&] {
        wave::WaveWriter writer;
        done = writer.Open("-", format, wave::WriterOptions(), &error) && writer.Write(samples.data(), 10, &error) &&
               writer.Commit(&error);
    });
    ASSERT_TRUE(done) << error;
    const Bytes stream = ReadFileBytes(path);
    const std::size_t fact = static_cast<std::size_t>(
        std::search(stream.begin(), stream.end(), std::begin("fact"), std::end("fact") - 1) - stream.begin());
    ASSERT_LT(fact + 12, stream.size());
    EXPECT_EQ(0u, Get32(stream, fact + 8));
    EXPECT_EQ(0xFFFFFFFFu, Get32(stream, 4));
    wave::WaveReader reader;
    ASSERT_TRUE(reader.OpenMemory(stream.data(), stream.size(), &error)) << error;
    EXPECT_EQ(10u, reader.frameCount());
}

// Checks that a null sample buffer is refused, that the failure removes the file so it cannot be
// committed, and that the writer can be opened again.
TEST(WaveWriterFormats, NullBufferFailsTheFile) {
    ScratchFolder folder;
    std::string error;
    wave::WaveWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("out.wav"), kStereo16, &error)) << error;
    EXPECT_TRUE(writer.Write(nullptr, 0, &error));
    EXPECT_FALSE(writer.Write(nullptr, 1, &error));
    EXPECT_EQ("no sample buffer given", error);
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_FALSE(writer.Commit(&error));
    EXPECT_TRUE(folder.Names().empty());

    // A new Open starts afresh after the failure.
    ASSERT_TRUE(writer.Open(folder.File("out.wav"), kStereo16, &error)) << error;
    EXPECT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(std::vector<std::string>{"out.wav"}, folder.Names());
}

}  // namespace
