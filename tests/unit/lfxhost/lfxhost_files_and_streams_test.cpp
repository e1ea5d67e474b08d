// The built lfxhost program over real paths and pipes: what it does to the things at its output
// path, streams in and out, interrupts, and the formats it converts as the audio engine would.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tool_test_files.h"
#include "run_tool.h"
#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/wave/wave_bytes.h"
#include "tools/json_text.h"
#include "wave/file_io.h"

namespace {

using tooltest::FloatWave;
using tooltest::ReadWave;
using tooltest::RunTool;
using tooltest::ToolResult;
using tooltest::WriteWave;
using wave_test::Bytes;

constexpr std::uint32_t kRate = 48000;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes FileBytes(const std::string& path) { return wave_test::ReadFileBytes(path); }

// A wave file of `frames` frames of `channels` given as raw stored samples of one value.
Bytes RawWave(const wave_test::Fmt& fmt, const Bytes& frame, std::size_t frames, std::uint32_t dataSize = 0) {
    Bytes data;
    for (std::size_t j = 0; j < frames; ++j) wave_test::Append(data, frame);
    Bytes file = wave_test::RiffWave({wave_test::Chunk("fmt ", wave_test::FmtBody(fmt)),
                                      dataSize == 0 ? wave_test::Chunk("data", data)
                                                    : wave_test::CutChunk("data", dataSize, data)});
    return file;
}

wave_test::Fmt MakeFmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint32_t mask = 0) {
    wave_test::Fmt fmt;
    fmt.tag = mask != 0 ? 0xFFFE : tag;
    fmt.subtypeTag = tag;
    fmt.channels = channels;
    fmt.rate = rate;
    fmt.bits = bits;
    fmt.mask = mask;
    return fmt;
}

Bytes Floats(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) wave_test::Put32(out, std::bit_cast<std::uint32_t>(v));
    return out;
}

class FilesAndStreamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = folder.Path("in.wav");
        WriteWave(input, FloatWave(2, kRate, 0x3), std::vector<float>(2 * 4800, 0.25f));
    }
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    std::string input;
};

struct Converted {
    const char* name;
    Bytes file;
    std::vector<std::string> conversions;
    const char* given;
};

// Checks that inputs the APO refuses are converted as the engine would, every conversion named in
// the summary, the output at the processed rate; and that --strict refuses each of them.
TEST_F(FilesAndStreamsTest, RefusedFormatsAreConvertedAndListed) {
    const Converted cases[] = {
        {"u8", RawWave(MakeFmt(1, 2, kRate, 8), {0xC0, 0x40}, 4800), {"8-bit PCM to 32-bit float"},
         "32-bit float, 2 channels, 48000 Hz"},
        {"f64", RawWave(MakeFmt(3, 2, kRate, 64), wave_test::Bytes(16, 0), 4800), {"64-bit float to 32-bit float"},
         "32-bit float, 2 channels, 48000 Hz"},
        {"alaw", RawWave(MakeFmt(6, 2, 8000, 8), {0xD5, 0x55}, 800),
         {"A-law to 32-bit float", "8000 Hz to 44100 Hz (resampled with libsoxr, high quality)"},
         "32-bit float, 2 channels, 44100 Hz"},
        {"mono96k", RawWave(MakeFmt(1, 1, 96000, 16), {0x00, 0x20}, 9600),
         {"16-bit PCM to 32-bit float", "mono to stereo (both channels the same)",
          "96000 Hz to 48000 Hz (resampled with libsoxr, high quality)"},
         "32-bit float, 2 channels (stereo), 48000 Hz"},
        {"side", RawWave(MakeFmt(3, 6, kRate, 32, 0x60F), Floats({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}), 4800),
         {"5.1 side to 5.1 (side pair as back pair)"}, "32-bit float, 6 channels (5.1), 48000 Hz"},
        {"wide", RawWave(MakeFmt(3, 8, kRate, 32, 0xFF), Floats({0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}), 4800),
         {"7.1 wide to 7.1 (front pair of center as side pair)"}, "32-bit float, 8 channels (7.1), 48000 Hz"},
    };
    for (const Converted& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder.Path(std::string(c.name) + ".wav");
        const std::string out = folder.Path(std::string(c.name) + "-out.wav");
        wave_test::WriteFileBytes(in, c.file);
        ToolResult result = RunTool(scratch, {"--json", in, out});
        ASSERT_EQ(result.status, 0) << result.err;
        std::string list;
        for (const std::string& conversion : c.conversions) list += (list.empty() ? "\"" : ", \"") + conversion + "\"";
        EXPECT_TRUE(Contains(result.out, "\"apoFormat\": \"" + std::string(c.given) + "\", \"conversions\": [" + list + "]"))
            << result.out;
        const tooltest::WaveData written = ReadWave(out);
        EXPECT_EQ(written.format.channels, 2);
        const std::uint32_t rate = Contains(c.given, "44100") ? 44100 : kRate;
        EXPECT_EQ(written.format.sampleRate, rate);
        result = RunTool(scratch, {"--strict", in, folder.Path("strict.wav")});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("lfxhost: --strict: the APO refuses the input format ", 0), 0u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder.Path("strict.wav")));
    }
    // A layout without a conversion is refused with what the APO takes and the command that helps.
    wave_test::WriteFileBytes(folder.Path("three.wav"), RawWave(MakeFmt(3, 3, kRate, 32, 0x7), Floats({0, 0, 0}), 480));
    const ToolResult three = RunTool(scratch, {folder.Path("three.wav"), folder.Path("three-out.wav")});
    EXPECT_EQ(three.status, 1);
    EXPECT_TRUE(Contains(three.err, "it accepts 32-bit float stereo, quad, surround, 5.1 or 7.1 at 44100 or 48000 Hz; "))
        << three.err;
    EXPECT_TRUE(Contains(three.err, "ffmpeg -i IN.wav -ac 2 -c:a pcm_f32le OUT.wav\n")) << three.err;
}

// Checks the pipe end to end: a streamed WAV (the placeholder sizes ffmpeg writes to a pipe) in on
// standard input, audio out on standard output with the summary on standard error; the output
// stream has placeholder sizes too, since its length was not known in advance; and an input file
// to standard output, whose length is known, gets exact sizes.
TEST_F(FilesAndStreamsTest, PipesInAndOutWithStreamedSizes) {
    Bytes streamed = RawWave(MakeFmt(1, 2, kRate, 16), {0x00, 0x10, 0x00, 0x10}, 9600, 0xFFFFFFFFu);
    streamed[4] = streamed[5] = streamed[6] = streamed[7] = 0xFF;
    const std::string piped = folder.Path("piped.wav");
    wave_test::WriteFileBytes(piped, streamed);
    ToolResult result = RunTool(scratch, {"--no-components", "-", "-"}, piped);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "input:      -, 16-bit PCM, 2 channels, 48000 Hz\n")) << result.err;
    EXPECT_TRUE(Contains(result.err, "frames:     9600 (0.200 s)\n")) << result.err;
    Bytes audio = FileBytes(scratch.Path("stdout.txt"));
    ASSERT_GT(audio.size(), 100u);
    EXPECT_EQ(wave_test::Get32(audio, 4), 0xFFFFFFFFu);
    wave_test::WriteFileBytes(folder.Path("from-pipe.wav"), audio);
    const tooltest::WaveData out = ReadWave(folder.Path("from-pipe.wav"));
    EXPECT_EQ(out.frames(), 9600u);
    // After the start-up fade the host's own stages pass the samples through.
    EXPECT_EQ(out.At(9599, 0), 4096.0f / 32768.0f);

    result = RunTool(scratch, {"--quiet", input, "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    audio = FileBytes(scratch.Path("stdout.txt"));
    EXPECT_EQ(wave_test::Get32(audio, 4), audio.size() - 8);
}

// Checks data cut shorter than declared, in a stream and in a file, also by one byte only: read as
// far as it goes, with one warning that names both sizes (a stream counts the whole frames that
// came), and a successful run.
TEST_F(FilesAndStreamsTest, TruncatedStreamIsReadWithAWarning) {
    const struct {
        std::uint32_t declared;
        std::size_t present;
        bool piped;
        std::size_t frames;
        std::string warning;  // after "lfxhost: warning: " and the input's name
    } cases[] = {
        {19200, 9600, true, 2400, "data chunk truncated: 19200 bytes declared, 9600 present; read what was there"},
        {9600, 9599, true, 2399, "data chunk truncated: 9600 bytes declared, 9596 present; read what was there"},
        {9600, 9599, false, 2399, "data chunk truncated: 9600 bytes declared, 9599 present; reading what is there"},
    };
    const Bytes fmt = wave_test::Chunk("fmt ", wave_test::FmtBody(MakeFmt(1, 2, kRate, 16)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        const std::string cut = folder.Path("cut.wav");
        wave_test::WriteFileBytes(cut, wave_test::RiffWave({fmt, wave_test::CutChunk("data", c.declared, Bytes(c.present, 0))}));
        const ToolResult result = RunTool(scratch, {"--quiet", c.piped ? "-" : cut, folder.Path("out.wav")},
                                          c.piped ? cut : "");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "lfxhost: warning: " + (c.piped ? "standard input" : cut) + ": " + c.warning + "\n");
        EXPECT_EQ(ReadWave(folder.Path("out.wav")).frames(), c.frames);
    }
}

// Checks --rf64 never on a piped input: refused before any work when the header declares more
// than RIFF holds (16-bit in, 32-bit float out: twice the bytes), and warned about at the start
// when the header leaves the length open.
TEST_F(FilesAndStreamsTest, Rf64NeverOnAStreamIsToldAtTheStart) {
    const Bytes fmt = wave_test::Chunk("fmt ", wave_test::FmtBody(MakeFmt(1, 2, kRate, 16)));
    const std::string big = folder.Path("big.wav");
    wave_test::WriteFileBytes(big, wave_test::RiffWave({fmt, wave_test::CutChunk("data", 0xC0000000u, Bytes(9600, 0))}));
    const std::string out = folder.Path("out.wav");
    ToolResult result = RunTool(scratch, {"--quiet", "--rf64", "never", "-", out}, big);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "lfxhost: " + out + ": output would exceed the 4 GiB RIFF limit at the length the input's "
                          "header declares\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string open = folder.Path("open.wav");
    wave_test::WriteFileBytes(open, wave_test::RiffWave({fmt, wave_test::CutChunk("data", 0xFFFFFFFFu, Bytes(9600, 0))}));
    result = RunTool(scratch, {"--quiet", "--rf64", "never", "-", out}, open);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "lfxhost: warning: --rf64 never: the input's length is not known before its end, so an "
                          "output past the 4 GiB RIFF limit can only be refused when it gets there\n");
    EXPECT_EQ(ReadWave(out).frames(), 2400u);
}

// Checks that temporary files another run left beside the output (a dot, the output's name,
// ".lfxhost-" and 16 hexadecimal digits) are named with their sizes in one warning, on standard
// error and in the summary, and stay as they were; other names there are not mentioned.
TEST_F(FilesAndStreamsTest, LeftoverTemporariesAreNamedAndKept) {
    const std::string out = folder.Path("out.wav");
    const std::string small = folder.Path(".out.wav.lfxhost-0123456789ABCDEF");
    const std::string large = folder.Path(".out.wav.lfxhost-FEDCBA9876543210");
    const std::string other = folder.Path(".other.wav.lfxhost-0123456789ABCDEF");
    wave_test::WriteFileBytes(small, Bytes(1234, 'x'));
    wave_test::WriteFileBytes(large, Bytes(2500000, 'x'));
    wave_test::WriteFileBytes(other, Bytes(5, 'x'));
    const std::string warning = out + ": temporary files of other runs are beside it, left as they are: " + small +
                                " (1234 bytes), " + large + " (2.5 MB); delete them if no run is writing " + out;
    ToolResult result = RunTool(scratch, {"--json", input, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "lfxhost: warning: " + warning + "\n");
    EXPECT_TRUE(Contains(result.out, "\"warnings\": [" + lfxhost::JsonString(warning) + "]")) << result.out;
    EXPECT_EQ(FileBytes(small), Bytes(1234, 'x'));
    EXPECT_EQ(FileBytes(large).size(), 2500000u);
    EXPECT_EQ(FileBytes(other), Bytes(5, 'x'));
    EXPECT_EQ(ReadWave(out).frames(), 4800u);
}

// Checks that a change due after the end of a stream of unknown length is reported as not made,
// and not counted as made.
TEST_F(FilesAndStreamsTest, ChangeBeyondAnOpenEndedStreamIsNotMade) {
    const std::string open = folder.Path("open.wav");
    wave_test::WriteFileBytes(open, RawWave(MakeFmt(1, 2, kRate, 16), {0, 0, 0, 0}, 2400, 0xFFFFFFFFu));
    const ToolResult result = RunTool(
        scratch, {"--json", "--change-at", "1", "PKEY_Lfx_StereoOutSelect=1", "-", folder.Path("out.wav")}, open);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
              "lfxhost: warning: --change-at 1: the input ended at 0.050 s; the change was not made\n");
    EXPECT_NE(result.out.find("\"changesRequested\": 0,"), std::string::npos) << result.out;
}

// Checks that a channel mask with more or fewer positions than the file's channels is warned of,
// naming what goes unused, and that a mask that fits says nothing.
TEST_F(FilesAndStreamsTest, MaskThatDoesNotFitTheChannelsIsWarnedOf) {
    const struct {
        const char* name;
        wave_test::Bytes file;
        const char* warning;
    } cases[] = {
        {"fewer", RawWave(MakeFmt(3, 6, kRate, 32, 0x3), Floats({0, 0, 0, 0, 0, 0}), 480),
         "its channel mask 0x3 names 2 speaker positions for 6 channels: channels 3 to 6 have no position"},
        {"more", RawWave(MakeFmt(3, 2, kRate, 32, 0x3F), Floats({0, 0}), 480),
         "its channel mask 0x3F names 6 speaker positions for 2 channels: the last 4 positions have no channel"},
        {"fits", RawWave(MakeFmt(3, 2, kRate, 32, 0x3), Floats({0, 0}), 480), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = folder.Path(std::string(c.name) + ".wav");
        wave_test::WriteFileBytes(in, c.file);
        const ToolResult result = RunTool(scratch, {"--quiet", in, folder.Path("out.wav")});
        EXPECT_EQ(result.err, c.warning == nullptr ? "" : "lfxhost: warning: " + in + ": " + c.warning + "\n");
    }
}

// Checks that names outside ASCII (and, under Windows, outside the ANSI code page) work for the
// input, the output and a settings file, and come out whole in the JSON summary.
TEST_F(FilesAndStreamsTest, NamesOutsideAsciiWork) {
    const std::string in = folder.Path("in \xE2\x98\x83 caf\xC3\xA9.wav");
    const std::string out = folder.Path("\xD0\xB2\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4.wav");
    const std::string settings = folder.Path("\xE8\xA8\xAD\xE5\xAE\x9A.txt");
    WriteWave(in, FloatWave(2, kRate, 0x3), std::vector<float>(2 * 480, 0.25f));
    std::filesystem::path settingsPath;
    ASSERT_TRUE(wave::ToFilePath(settings, &settingsPath));
    std::ofstream(settingsPath) << "PKEY_Lfx_MultiOutEnable=1\n";
    const ToolResult result = RunTool(scratch, {"--json", "--settings", settings, in, out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWave(out).frames(), 480u);
    EXPECT_NE(result.out.find("\"path\": " + lfxhost::JsonString(in)), std::string::npos) << result.out;
}

// Checks RF64 out (--rf64 always) and back in: the header says RF64 with the sizes in ds64, and the
// file is read back, processed again, with every frame.
TEST_F(FilesAndStreamsTest, Rf64OutAndIn) {
    const std::string rf64 = folder.Path("rf64.wav");
    ToolResult result = RunTool(scratch, {"--quiet", "--rf64=always", input, rf64});
    ASSERT_EQ(result.status, 0) << result.err;
    const Bytes bytes = FileBytes(rf64);
    EXPECT_EQ(std::memcmp(bytes.data(), "RF64", 4), 0);
    EXPECT_EQ(std::memcmp(&bytes[12], "ds64", 4), 0);
    EXPECT_EQ(wave_test::Get32(bytes, 20), bytes.size() - 8);
    EXPECT_EQ(ReadWave(rf64).frames(), 4800u);
    result = RunTool(scratch, {rf64, folder.Path("again.wav")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "frames:     4800 (0.100 s)\n")) << result.out;
}

// Checks integer output: s16 with its format in the summary, clipped samples counted, and the
// NaN of an input reported as non-finite with an infinite peak.
TEST_F(FilesAndStreamsTest, EncodingsClippingAndNonFiniteSamples) {
    std::vector<float> loud(2 * 9600, 1.5f);
    loud[2 * 9000] = std::nanf("");
    WriteWave(folder.Path("loud.wav"), FloatWave(2, kRate, 0x3), loud);
    const std::string out = folder.Path("s16.wav");
    const ToolResult result = RunTool(scratch, {"--no-components", "--encoding", "s16", folder.Path("loud.wav"), out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "written as: 32-bit float to 16-bit PCM with TPDF dither\n")) << result.out;
    EXPECT_TRUE(Contains(result.out, "  0 FL        inf ")) << result.out;
    EXPECT_TRUE(Contains(result.out, "non-finite samples: 1 in the input, 1 in the output\n")) << result.out;
    EXPECT_TRUE(Contains(result.out, "clipped samples (|x| > 1, clamped in the output): ")) << result.out;
    const tooltest::WaveData written = ReadWave(out);
    EXPECT_EQ(written.format.bitsPerSample, 16);
    EXPECT_EQ(written.At(9500, 1), 32767.0f / 32768.0f);

    // Mono is given to the APO as two channels: the input's one NaN comes out twice.
    std::vector<float> mono(4800, 0.25f);
    mono[100] = -INFINITY;
    WriteWave(folder.Path("mono.wav"), FloatWave(1, kRate, 0), mono);
    const ToolResult doubled = RunTool(scratch, {"--json", "--no-components", folder.Path("mono.wav"), out});
    ASSERT_EQ(doubled.status, 0) << doubled.err;
    EXPECT_TRUE(Contains(doubled.out, "\"nonFiniteSamples\": 2,\n  \"inputNonFiniteSamples\": 1,")) << doubled.out;
}

// Checks --version, and --name=value for options with values and the refusal of a value for a flag.
TEST_F(FilesAndStreamsTest, VersionAndAttachedValues) {
    ToolResult result = RunTool(scratch, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("lfxhost ", 0), 0u);
    result = RunTool(scratch, {"--period-ms=0", input, folder.Path("o.wav")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "lfxhost: --period-ms: '0' is not a whole number from 1 to 1000\n");
    result = RunTool(scratch, {"--output-rate=44100", input, folder.Path("o.wav")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWave(folder.Path("o.wav")).frames(), 4410u);
    result = RunTool(scratch, {"--json=yes", input, folder.Path("o.wav")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "lfxhost: option '--json' takes no value\n");
}

// Checks that --output-rate gives the input's length at the new rate rounded to the nearest frame
// (a half up), to a file and to a stream, whose header announces exactly the frames it carries.
TEST_F(FilesAndStreamsTest, OutputRateKeepsEveryFrame) {
    const struct {
        std::size_t frames;
        const char* rate;
        std::size_t written;
    } cases[] = {
        {1001, "44100", 920},   // 919.69
        {1005, "44100", 923},   // 923.34
        {4801, "22050", 2205},  // 2205.46
        {3, "8000", 1},         // 0.5
        {7, "96000", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames to " + c.rate + " Hz");
        const std::string in = folder.Path("short.wav");
        WriteWave(in, FloatWave(2, kRate, 0x3), std::vector<float>(2 * c.frames, 0.25f));
        ToolResult result = RunTool(scratch, {"--quiet", "--output-rate", c.rate, in, folder.Path("o.wav")});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadWave(folder.Path("o.wav")).frames(), c.written);
        result = RunTool(scratch, {"--quiet", "--output-rate", c.rate, in, "-"});
        ASSERT_EQ(result.status, 0) << result.err;
        const Bytes audio = FileBytes(scratch.Path("stdout.txt"));
        ASSERT_GT(audio.size(), 8u);
        EXPECT_EQ(wave_test::Get32(audio, 4), audio.size() - 8);
        EXPECT_EQ(ReadWave(scratch.Path("stdout.txt")).frames(), c.written);
    }
}

#ifdef _WIN32
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, OutputPathKindsAreRespected,
                      "FIFOs, symbolic links and POSIX modes are Linux things")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, InterruptsLeaveEverythingAsItWas,
                      "the test sends POSIX signals; Windows console events cannot be sent under Wine")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, IgnoredSignalStaysIgnored, "POSIX signal dispositions")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, KilledRunLeavesATemporaryTheNextRunNames, "POSIX signals")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, UnwritableSummaryFailsTheRun, "/dev/full is a Linux device")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, StandardOutputOntoTheInputIsRefused, "a POSIX shell redirection")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, EndlessZerosAfterTheHeaderAreRefused, "/dev/zero is a Linux device")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, InterruptEndsTheSkipOfAHugeChunk, "POSIX signals")
SKIPPED_IN_THIS_BUILD(TEST_F, FilesAndStreamsTest, ReadErrorPartwayFailsTheRun,
                      "the read error comes from a POSIX socket that is reset")
#else

// Checks that standard output opened onto the input file is refused before anything is written,
// and the input left as it was.
TEST_F(FilesAndStreamsTest, StandardOutputOntoTheInputIsRefused) {
    const Bytes before = FileBytes(input);
    const std::string command = tooltest::Quoted(tooltest::ProgramPath()) + " --quiet " + tooltest::Quoted(input) +
                                " - 1<>" + tooltest::Quoted(input) + " 2>" + tooltest::Quoted(scratch.Path("err.txt"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")),
              "lfxhost: standard output is the input file " + input + "; choose another output\n");
    EXPECT_EQ(FileBytes(input), before);
}

// Checks that a piped header followed by endless zero bytes ends the run at once with the byte
// where the chunks stop, instead of walking empty chunks for ever.
TEST_F(FilesAndStreamsTest, EndlessZerosAfterTheHeaderAreRefused) {
    const Bytes header = wave_test::RiffWave({});
    const std::string headerPath = scratch.Path("header.bin");
    wave_test::WriteFileBytes(headerPath, header);
    const std::string command = "(cat " + tooltest::Quoted(headerPath) + "; cat /dev/zero) | " +
                                tooltest::Quoted(tooltest::ProgramPath()) + " --quiet - " +
                                tooltest::Quoted(folder.Path("out.wav")) + " 2>" +
                                tooltest::Quoted(scratch.Path("err.txt"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")), "lfxhost: standard input: not a wave chunk at byte 12\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.wav")));
}

// Checks that a summary that cannot be written fails the run, with the reason: standard output on
// a device that is always full.
TEST_F(FilesAndStreamsTest, UnwritableSummaryFailsTheRun) {
    const std::string command = tooltest::Quoted(tooltest::ProgramPath()) + " --json " + tooltest::Quoted(input) + ' ' +
                                tooltest::Quoted(folder.Path("out.wav")) + " >/dev/full 2>" +
                                tooltest::Quoted(scratch.Path("err.txt"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")),
              "lfxhost: cannot write to standard output: No space left on device\n");
}

// Checks what each kind of output path gets: a FIFO is written as a stream its reader receives
// (never replaced by a file), a symbolic link is followed and its target replaced while the link
// stays, a file's mode stays as it was but for the set-user-id and set-group-id bits.
TEST_F(FilesAndStreamsTest, OutputPathKindsAreRespected) {
    const std::string fifo = folder.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string received = folder.Path("received.wav");
    const std::string reader = "cat \"" + fifo + "\" > \"" + received + "\" &";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    ToolResult result = RunTool(scratch, {"--quiet", input, fifo});
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat info {};
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    for (int wait = 0; wait < 100 && FileBytes(received).size() < 4800 * 8; ++wait) usleep(20000);
    EXPECT_EQ(ReadWave(received).frames(), 4800u);

    const std::string target = folder.Path("target.wav");
    const std::string link = folder.Path("link.wav");
    std::filesystem::create_symlink("target.wav", link);
    result = RunTool(scratch, {"--quiet", input, link});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWave(target).frames(), 4800u);

    // The old mode, and the new file's: new content never inherits set-user-id or set-group-id.
    const struct {
        mode_t old;
        mode_t kept;
    } modes[] = {{0600, 0600}, {0640, 0640}, {04755, 0755}, {02750, 0750}, {06711, 0711}, {01644, 01644},
                 {0444, 0444}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode.old);
        const std::string path = folder.Path("moded.wav");
        wave_test::WriteFileBytes(path, {'o', 'l', 'd'});
        ASSERT_EQ(chmod(path.c_str(), mode.old), 0);
        result = RunTool(scratch, {"--quiet", input, path});
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode.kept);
        // A file the user may not write stays as it is; root may write anything.
        if (access(path.c_str(), W_OK) == 0) {
            EXPECT_EQ(result.status, 0) << result.err;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(FileBytes(path), (Bytes{'o', 'l', 'd'}));
        }
    }
}

// Waits until a temporary file named for `output` is beside it (the run is then mid-way), and
// returns its name; empty if none came.
std::string WaitForTemporaryFile(const std::string& output) {
    const std::filesystem::path path(output);
    std::string prefix(1, '.');
    prefix += path.filename().string();
    prefix += ".lfxhost-";
    for (int wait = 0; wait < 500; ++wait) {
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) return name;
        }
        usleep(10000);
    }
    return {};
}

int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `lfxhost --quiet - output` with standard input from ends[0] and standard error into the
// file `errors`; the parent keeps ends[1], the child neither. With `ignored`, the run starts with
// that signal ignored, as nohup starts it.
pid_t StartQuietRun(const std::string& program, const std::string& output, const int (&ends)[2],
                    const std::string& errors, int ignored = 0) {
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[0], 0);
        close(ends[0]);
        close(ends[1]);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        if (ignored != 0) ::signal(ignored, SIG_IGN);
        execl(program.c_str(), program.c_str(), "--quiet", "-", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// Starts lfxhost reading standard input from a pipe this test keeps open, so the run is mid-way
// (its temporary file exists) when the signal comes. With `ignored`, the run starts with that
// signal ignored, as nohup starts it; the pipe then closes after the signal so the run can end.
int InterruptedRun(const std::string& program, const std::string& output, const Bytes& start, int signal,
                   const std::string& errors, int ignored = 0) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = StartQuietRun(program, output, pipeEnds, errors, ignored);
    close(pipeEnds[0]);
    if (write(pipeEnds[1], start.data(), start.size()) != static_cast<ssize_t>(start.size())) return -1;
    WaitForTemporaryFile(output);
    kill(child, signal);
    if (ignored != 0) close(pipeEnds[1]);
    const int status = ExitStatus(child);
    if (ignored == 0) close(pipeEnds[1]);
    return status;
}

// Starts `lfxhost --generate 7.1 600 output` and sends `signal` once it is writing.
int InterruptedGenerate(const std::string& program, const std::string& output, int signal,
                        const std::string& errors) {
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        execl(program.c_str(), program.c_str(), "--generate", "7.1", "600", output.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    WaitForTemporaryFile(output);
    kill(child, signal);
    return ExitStatus(child);
}

// Runs `lfxhost --quiet - output` with `bytes` on standard input through a socket whose other end
// is then closed while holding a byte it never read: once the bytes are taken, the next read fails
// with "connection reset", a read error partway through the input rather than its end.
int RunWithInputReset(const std::string& program, const std::string& output, const Bytes& bytes,
                      const std::string& errors) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    const pid_t child = StartQuietRun(program, output, ends, errors);
    const char unread = 0;
    const bool held = write(ends[0], &unread, 1) == 1;
    close(ends[0]);
    for (std::size_t sent = 0; held && sent < bytes.size();) {
        const ssize_t n = send(ends[1], bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    close(ends[1]);
    const int status = ExitStatus(child);
    return held ? status : -1;
}

// A Wave64 stream whose first chunk declares 2^60 bytes: the chunk walk skips it by reading.
Bytes Wave64WithHugeChunk() {
    const Bytes tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    Bytes bytes = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    const auto append64 = [&bytes](std::uint64_t value) {
        for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    };
    append64(std::uint64_t{1} << 61);
    bytes.insert(bytes.end(), {'w', 'a', 'v', 'e'});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    append64(std::uint64_t{1} << 60);
    return bytes;
}

// Runs `lfxhost --quiet - output` on that stream followed by zeros, and sends `signal` once 64 MiB
// of them are taken. The zeros go on until the run ends or 4 GiB are sent, so a run that ignores
// the signal ends with another status instead of hanging the test.
int InterruptedSkip(const std::string& program, const std::string& output, int signal, const std::string& errors) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    const pid_t child = StartQuietRun(program, output, ends, errors);
    close(ends[0]);
    const Bytes header = Wave64WithHugeChunk();
    bool open = send(ends[1], header.data(), header.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(header.size());
    const Bytes zeros(1 << 20, 0);
    constexpr std::uint64_t kSignalAt = std::uint64_t{64} << 20;
    constexpr std::uint64_t kGiveUpAt = std::uint64_t{4} << 30;
    for (std::uint64_t sent = 0; open && sent < kGiveUpAt;) {
        const ssize_t n = send(ends[1], zeros.data(), zeros.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        if (sent < kSignalAt && sent + static_cast<std::uint64_t>(n) >= kSignalAt) kill(child, signal);
        sent += static_cast<std::uint64_t>(n);
    }
    close(ends[1]);
    return ExitStatus(child);
}

// Checks that SIGINT ends a run while the chunk walk skips a chunk of exabytes in a stream.
TEST_F(FilesAndStreamsTest, InterruptEndsTheSkipOfAHugeChunk) {
    const std::string output = folder.Path("out.wav");
    EXPECT_EQ(InterruptedSkip(tooltest::ProgramPath(), output, SIGINT, scratch.Path("err.txt")), 130);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")), "lfxhost: interrupted: nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Checks that a read error partway through the input fails the run with the reason, and leaves an
// existing output as it was and no temporary file; a stream that merely ends early is read with a
// warning instead (TruncatedStreamIsReadWithAWarning).
TEST_F(FilesAndStreamsTest, ReadErrorPartwayFailsTheRun) {
    const std::string output = folder.Path("kept.wav");
    wave_test::WriteFileBytes(output, {'o', 'l', 'd'});
    const Bytes start = RawWave(MakeFmt(1, 2, kRate, 16), Bytes(4, 0), 9600, 4 * 48000);
    EXPECT_EQ(RunWithInputReset(tooltest::ProgramPath(), output, start, scratch.Path("err.txt")), 1);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")),
              "lfxhost: standard input: read failed at frame 9600 of 48000\n");
    EXPECT_EQ(FileBytes(output), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "kept.wav"}));
}

// Checks that SIGINT and SIGTERM mid-run leave no temporary file and the existing output as it
// was, with one line on standard error and exit status 130 or 143.
TEST_F(FilesAndStreamsTest, InterruptsLeaveEverythingAsItWas) {
    const std::string output = folder.Path("kept.wav");
    wave_test::WriteFileBytes(output, {'o', 'l', 'd'});
    const Bytes start = RawWave(MakeFmt(1, 2, kRate, 16), Bytes(4, 0), 48000, 0xFFFFFFFFu);
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(signal);
        EXPECT_EQ(InterruptedRun(tooltest::ProgramPath(), output, start, signal, scratch.Path("err.txt")), status);
        EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")), "lfxhost: interrupted: nothing written\n");
        EXPECT_EQ(FileBytes(output), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "kept.wav"}));

        EXPECT_EQ(InterruptedGenerate(tooltest::ProgramPath(), output, signal, scratch.Path("err.txt")), status);
        EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")), "lfxhost: interrupted: nothing written\n");
        EXPECT_EQ(FileBytes(output), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "kept.wav"}));
    }
}

// Checks what a run killed outright (SIGKILL, no chance to clean up) leaves: its temporary,
// named after the output while it was writing, and the old output as it was; the next run
// names that file in its warning and leaves it there.
TEST_F(FilesAndStreamsTest, KilledRunLeavesATemporaryTheNextRunNames) {
    const std::string output = folder.Path("kept.wav");
    wave_test::WriteFileBytes(output, {'o', 'l', 'd'});
    const Bytes start = RawWave(MakeFmt(1, 2, kRate, 16), Bytes(4, 0), 48000, 0xFFFFFFFFu);
    EXPECT_EQ(InterruptedRun(tooltest::ProgramPath(), output, start, SIGKILL, scratch.Path("err.txt")), -1);
    EXPECT_EQ(FileBytes(output), (Bytes{'o', 'l', 'd'}));
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 3u);
    const std::string prefix = ".kept.wav.lfxhost-";
    const std::string temporary = names[0];
    ASSERT_EQ(temporary.size(), prefix.size() + 16) << temporary;
    EXPECT_EQ(temporary.rfind(prefix, 0), 0u) << temporary;
    EXPECT_EQ(temporary.find_first_not_of("0123456789ABCDEF", prefix.size()), std::string::npos) << temporary;

    const std::uintmax_t bytes = std::filesystem::file_size(folder.Path(temporary));
    ToolResult result = RunTool(scratch, {"--quiet", input, output});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.err, "left as they are: " + folder.Path(temporary) + " (")) << result.err;
    EXPECT_EQ(std::filesystem::file_size(folder.Path(temporary)), bytes);
    EXPECT_EQ(ReadWave(output).frames(), 4800u);
}

// Checks that a signal the run was started with ignored stays ignored (nohup's SIGHUP): the run
// goes on to the end of its input and replaces the output.
TEST_F(FilesAndStreamsTest, IgnoredSignalStaysIgnored) {
    const std::string output = folder.Path("kept.wav");
    wave_test::WriteFileBytes(output, {'o', 'l', 'd'});
    const Bytes start = RawWave(MakeFmt(1, 2, kRate, 16), Bytes(4, 0), 48000, 0xFFFFFFFFu);
    EXPECT_EQ(InterruptedRun(tooltest::ProgramPath(), output, start, SIGHUP, scratch.Path("err.txt"), SIGHUP), 0);
    EXPECT_EQ(tooltest::ReadText(scratch.Path("err.txt")), "");
    EXPECT_NE(FileBytes(output), (Bytes{'o', 'l', 'd'}));
}

#endif

}  // namespace
