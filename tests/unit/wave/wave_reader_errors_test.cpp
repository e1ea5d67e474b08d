/*
 * Feeds the wave reader input it has to refuse and compares the error texts it gives back, mostly
 * word for word. Broken files are built in memory by changing a field or chunk of a well-formed
 * one, then opened through OpenMemory, through Open on a scratch copy, or both. After a refusal
 * the tests also look at frameCount, format and Read, because a failed open must leave the reader
 * as if nothing had been opened. The last tests start from a good file and make Read itself fail,
 * by truncating the file on disk or passing a null buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/wave/wave_bytes.h"
#include "wave/byte_source.h"
#include "wave/file_io.h"
#include "wave/wave_reader.h"

namespace {

using namespace wave_test;

// One row of the table. The name labels the trace and also becomes the file name on disk, so it
// has to be unique and valid in a path. The error is compared whole, so rewording a message in the
// reader means changing it here too.
struct BadFile {
    const char* name;
    Bytes bytes;
    const char* error;
};

// Changes only the tag, so a caller can break one further field and know which check answers.
Fmt Extensible() {
    Fmt f;
    f.tag = 0xFFFE;
    return f;
}

// Each Fmt below departs from the default, which the expected texts show as 2 channels of 16 bits
// at 44100 Hz, in the field under test.
std::vector<BadFile> BadFiles() {
    const Bytes data = Chunk("data", Pcm16Samples({1, 2, 3, 4}));
    Fmt bits12;
    bits12.bits = 12;
    // Two 12-bit samples fill 3 bytes when packed but 4 in 16-bit containers. Stating 4 gives a
    // plausible block align, and the error expected is still the one about the bits.
    bits12.blockAlign = 4;
    Fmt float16;
    float16.tag = 3;
    float16.bits = 16;
    Fmt alaw16;
    // The bits stay at the default 16, which is what A-law is refused for.
    alaw16.tag = 6;
    Fmt align6;
    align6.blockAlign = 6;
    Fmt rate1000;
    // The matching value would be 44100 * 4 = 176400.
    rate1000.byteRate = 1000;
    Fmt mono0;
    mono0.channels = 0;
    Fmt rate0;
    rate0.rate = 0;
    Fmt short14;
    short14.size = 14;
    Fmt tag55;
    tag55.tag = 0x55;
    Fmt tag7777;
    tag7777.tag = 0x7777;
    // Two different length checks are aimed at: here the fmt chunk itself ends after 18 bytes,
    // while ext20 below only declares an extension of 20 bytes where 22 are needed.
    Fmt ext18 = Extensible();
    ext18.size = 18;
    ext18.extensionSize = 0;
    Fmt ext20 = Extensible();
    ext20.extensionSize = 20;
    // The subtype tag comes back as the first group of the GUID in the message, 00000002.
    Fmt extAdpcm = Extensible();
    extAdpcm.subtypeTag = 2;
    // 20 valid bits cannot fit the default 16-bit container.
    Fmt extValid = Extensible();
    extValid.validBits = 20;
    Bytes riffx = RiffWave({Chunk("fmt ", FmtBody(Fmt{})), data});
    riffx[3] = 'X';
    // Offsets in the messages count from the start of the file. The RIFF header takes 12 bytes, so
    // zeros right after it are reported at byte 12; a fmt chunk of 8 + 16 bytes moves that to 12 +
    // 24 = 36. The truncated fmt declares 16 bytes but carries 10, and both numbers must appear.
    return {
        {"ShorterThanHeader", {'R', 'I', 'F', 'F', 0, 0}, "not a RIFF file"},
        {"Text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', '\n'}, "a text file, not a wave file"},
        {"Flac", {'f', 'L', 'a', 'C', 0, 0, 0, 34, 0, 0, 0, 0},
         "a FLAC file, not a wave file; convert it with ffmpeg -i IN.flac -c:a pcm_f32le OUT.wav"},
        {"Aiff", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'},
         "an AIFF file, not a wave file; convert it with ffmpeg -i IN.aiff -c:a pcm_f32le OUT.wav"},
        {"NotFormAiff", {'X', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}, "not a RIFF file"},
        {"Caf", {'c', 'a', 'f', 'f', 0, 1, 0, 0, 'd', 'e', 's', 'c'},
         "a CAF file, not a wave file; convert it with ffmpeg -i IN.caf -c:a pcm_f32le OUT.wav"},
        {"Ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0},
         "an Ogg file, not a wave file; convert it with ffmpeg -i IN.ogg -c:a pcm_f32le OUT.wav"},
        {"M4a", {0, 0, 0, 32, 'f', 't', 'y', 'p', 'M', '4', 'A', ' '},
         "an MP4 (M4A) file, not a wave file; convert it with ffmpeg -i IN.m4a -c:a pcm_f32le OUT.wav"},
        {"Mp3Id3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0, 0},
         "an MP3 file, not a wave file; convert it with ffmpeg -i IN.mp3 -c:a pcm_f32le OUT.wav"},
        {"Mp3Frame", {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0},
         "an MP3 file, not a wave file; convert it with ffmpeg -i IN.mp3 -c:a pcm_f32le OUT.wav"},
        {"ShortMp3", {0xFF, 0xFB}, "an MP3 file, not a wave file; convert it with ffmpeg -i IN.mp3 -c:a pcm_f32le OUT.wav"},
        {"BigEndianRiff", riffx,
         "a big-endian RIFX file, which this reader does not read; convert it with sox IN.wav -L OUT.wav"},
        {"NotWave", RiffWave({Chunk("fmt ", FmtBody(Fmt{}))}, "AVI "), "not a WAVE file"},
        {"NoFmt", RiffWave({data}), "missing fmt chunk"},
        {"NoChunks", RiffWave({}), "missing fmt chunk"},
        {"ZerosAfterHeader", RiffWave({Bytes(64, 0)}), "not a wave chunk at byte 12"},
        {"ZerosAfterFmt", RiffWave({Chunk("fmt ", FmtBody(Fmt{})), Bytes(64, 0)}), "not a wave chunk at byte 36"},
        {"FmtTooShort", RiffWave({Chunk("fmt ", FmtBody(short14)), data}),
         "fmt chunk too short: 14 bytes"},
        {"FmtTruncated", RiffWave({CutChunk("fmt ", 16, Bytes(10, 0))}),
         "fmt chunk truncated: 16 bytes declared, 10 present"},
        {"FormatTag", RiffWave({Chunk("fmt ", FmtBody(tag55)), data}),
         "unsupported format tag 0x0055 (MP3 audio, which this reader does not decode; convert it with ffmpeg -i IN.wav -c:a pcm_f32le OUT.wav)"},
        {"FormatTagUnknown", RiffWave({Chunk("fmt ", FmtBody(tag7777)), data}), "unsupported format tag 0x7777"},
        {"Bits12", RiffWave({Chunk("fmt ", FmtBody(bits12)), data}),
         "unsupported bits per sample: 12"},
        {"Float16", RiffWave({Chunk("fmt ", FmtBody(float16)), data}),
         "unsupported bits per sample for float: 16"},
        {"ALaw16", RiffWave({Chunk("fmt ", FmtBody(alaw16)), data}),
         "unsupported bits per sample for A-law: 16"},
        {"BlockAlign", RiffWave({Chunk("fmt ", FmtBody(align6)), data}),
         "block align 6 does not match 2 channels of 16 bits"},
        {"ByteRate", RiffWave({Chunk("fmt ", FmtBody(rate1000)), data}),
         "byte rate 1000 does not match 44100 frames of 4 bytes"},
        {"NoChannels", RiffWave({Chunk("fmt ", FmtBody(mono0)), data}), "channel count 0"},
        {"NoRate", RiffWave({Chunk("fmt ", FmtBody(rate0)), data}), "sample rate 0"},
        {"NoData", RiffWave({Chunk("fmt ", FmtBody(Fmt{}))}), "missing data chunk"},
        {"ExtensibleTooShort", RiffWave({Chunk("fmt ", FmtBody(ext18)), data}),
         "extensible fmt chunk too short: 18 bytes"},
        {"ExtensionSize", RiffWave({Chunk("fmt ", FmtBody(ext20)), data}),
         "extensible extension size 20 is less than 22"},
        {"ExtensibleSubformat", RiffWave({Chunk("fmt ", FmtBody(extAdpcm)), data}),
         "unsupported extensible subformat {00000002-0000-0010-8000-00AA00389B71} (Microsoft ADPCM audio, which this reader does not decode; convert it with ffmpeg -i IN.wav -c:a pcm_f32le OUT.wav)"},
        {"ValidBits", RiffWave({Chunk("fmt ", FmtBody(extValid)), data}),
         "valid bits 20 exceed container bits 16"},
    };
}

// Checks that every malformed file is refused with the text naming its field and values, the
// same from memory and from disk, and that the reader then holds no file.
TEST(WaveReaderErrors, NameTheFieldAndTheValuesFound) {
    ScratchFolder folder;
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.name);
        wave::WaveReader reader;
        std::string error;
        EXPECT_FALSE(reader.OpenMemory(bad.bytes.data(), bad.bytes.size(), &error));
        EXPECT_EQ(bad.error, error);
        EXPECT_EQ(0u, reader.frameCount());
        EXPECT_EQ(0u, reader.format().channels);

        // Every case gets the .wav extension, FLAC and MP3 bytes included, so the format named in
        // the error has to come from the content.
        const std::string path = folder.File(std::string(bad.name) + ".wav");
        WriteFileBytes(path, bad.bytes);
        EXPECT_FALSE(reader.Open(path, &error));
        EXPECT_EQ(bad.error, error);

        float sample = 0.0f;
        EXPECT_EQ(0u, reader.Read(&sample, 1, &error));
        EXPECT_EQ("no wave file is open", error);
    }
}

// Checks that an empty input is named as such, in memory and on disk, and a directory too.
TEST(WaveReaderErrors, EmptyInputsAndFoldersAreNamed) {
    ScratchFolder folder;
    wave::WaveReader reader;
    std::string error;
    EXPECT_FALSE(reader.OpenMemory(nullptr, 0, &error));
    EXPECT_EQ("the input is empty", error);
    const std::string path = folder.File("empty.wav");
    WriteFileBytes(path, {});
    EXPECT_FALSE(reader.Open(path, &error));
    EXPECT_EQ(path + " is empty", error);
    const std::string sub = folder.File("sub.wav");
    std::filesystem::create_directory(sub);
    EXPECT_FALSE(reader.Open(sub, &error));
    EXPECT_EQ(sub + " is a directory, not a wave file", error);
}

// Checks that a failed Open drops the file opened before, instead of leaving it readable.
TEST(WaveReaderErrors, FailedOpenClosesThePreviousFile) {
    const Bytes good =
        RiffWave({Chunk("fmt ", FmtBody(Fmt{})), Chunk("data", Pcm16Samples({1, 2}))});
    // This file has a valid fmt chunk and no data chunk, so the open fails only after a usable
    // format has been found. Neither that format nor the earlier file may remain.
    const Bytes bad = RiffWave({Chunk("fmt ", FmtBody(Fmt{}))});
    wave::WaveReader reader;
    std::string error;
    ASSERT_TRUE(reader.OpenMemory(good.data(), good.size(), &error));
    EXPECT_FALSE(reader.OpenMemory(bad.data(), bad.size(), &error));
    EXPECT_EQ(0u, reader.frameCount());
    float samples[2];
    EXPECT_EQ(0u, reader.Read(samples, 1, &error));
    EXPECT_EQ("no wave file is open", error);
}

// Checks that a missing file is reported with its path, and that a null error pointer is allowed.
TEST(WaveReaderErrors, MissingFileNamesThePath) {
    ScratchFolder folder;
    const std::string path = folder.File("absent.wav");
    wave::WaveReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(path, &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reason after the colon is left open because its wording depends on the system.
    EXPECT_EQ(0u, error.rfind("cannot open " + path + ": ", 0)) << error;
    EXPECT_FALSE(reader.Open(path, nullptr));
    // A null pointer with a nonzero size must be refused without being read through.
    EXPECT_FALSE(reader.OpenMemory(nullptr, 100, nullptr));
}

// Checks that a file cut short after Open gives an error from Read, not stale or missing samples.
TEST(WaveReaderErrors, FileShrunkAfterOpenFailsTheRead) {
    ScratchFolder folder;
    const std::string path = folder.File("shrinks.wav");
    // Longer than the C library's buffer, which may still hold the start of the file; the reads
    // fail where that ends.
    constexpr std::uint64_t kFrames = wave::kFileBufferBytes;
    const Bytes file = RiffWave({Chunk("fmt ", FmtBody(Fmt{})), Chunk("data", Bytes(4 * kFrames, 0))});
    WriteFileBytes(path, file);
    wave::WaveReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    ASSERT_EQ(kFrames, reader.frameCount());
    // Leaves the 44 header bytes (12 + 24 + 8) and 400 bytes of samples, which is 100 frames of 4
    // bytes. The reader keeps the frame count it took at Open.
    std::filesystem::resize_file(path, 44 + 400);

    std::vector<float> samples(2 * 1000);
    std::uint64_t frames = 0;
    // Read returns 0 both at the end and on failure, so the loop stops either way and the checks
    // below tell the two apart.
    for (std::size_t n; (n = reader.Read(samples.data(), 1000, &error)) > 0;) {
        frames += n;
    }
    EXPECT_LT(frames, kFrames);
    // How many frames arrive depends on what was buffered before the cut, so the expected text is
    // built from the count the loop reached.
    EXPECT_EQ("read failed at frame " + std::to_string(frames) + " of " + std::to_string(kFrames), error);
}

// Checks that Read refuses a null buffer and answers 0 frames requested with 0 and no error.
TEST(WaveReaderErrors, ReadArguments) {
    const Bytes good =
        RiffWave({Chunk("fmt ", FmtBody(Fmt{})), Chunk("data", Pcm16Samples({1, 2}))});
    wave::WaveReader reader;
    std::string error;
    ASSERT_TRUE(reader.OpenMemory(good.data(), good.size(), &error));
    EXPECT_EQ(0u, reader.Read(nullptr, 1, &error));
    EXPECT_EQ("no sample buffer given", error);
    float samples[2];
    // The error still holds the text of the refused call, so finding it empty afterwards shows
    // that Read clears it.
    EXPECT_EQ(0u, reader.Read(samples, 0, &error));
    EXPECT_EQ("", error);
    // The file holds a single stereo frame. Getting it now shows that neither call above moved the
    // read position.
    EXPECT_EQ(1u, reader.Read(samples, 1, &error));
}

}  // namespace
