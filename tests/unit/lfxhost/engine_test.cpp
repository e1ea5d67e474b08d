#include "tools/process/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "fake_apo.h"
#include "tool_test_files.h"
#include "tools/audio_format.h"
#include "tools/setting.h"

namespace {

using tooltest::FloatWave;
using tooltest::ReadWave;
using tooltest::WriteWave;

lfxhost::Setting MakeSetting(const char* text) {
    lfxhost::Setting setting;
    std::string error;
    EXPECT_TRUE(lfxhost::ParseSetting(text, &setting, &error)) << error;
    return setting;
}

// A ramp, so that every frame of every channel differs.
std::vector<float> Ramp(std::size_t frames, unsigned channels) {
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 1000) / 1000.0f;
    return samples;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { fakeapo::Reset({}); }

    // A request for the fake APO over `input` in the folder, written to out.wav.
    lfxhost::EngineRequest Request(const std::string& input) {
        lfxhost::EngineRequest request;
        request.getClassObject = &fakeapo::GetClassObject;
        request.clsid = fakeapo::kClsid;
        request.inputPath = folder.Path(input);
        request.outputPath = folder.Path("out.wav");
        return request;
    }

    bool Run(const lfxhost::EngineRequest& request) { return lfxhost::RunEngine(request, &summary, &error); }

    tooltest::TempFolder folder;
    lfxhost::Summary summary;
    std::string error;
};

// Checks that the run locks with one signed descriptor per side over separate period-sized
// buffers, calls APOProcess per period with a short last one, and writes what the APO produced.
TEST_F(EngineTest, LocksWithPeriodBuffersAndProcessesEveryPeriod) {
    const std::vector<float> input = Ramp(1000, 2);
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), input);
    lfxhost::EngineRequest request = Request("in.wav");
    request.settings = {MakeSetting("PKEY_Lfx_MultiOutEnable=5")};
    ASSERT_TRUE(Run(request)) << error;

    const fakeapo::Record& record = fakeapo::LastRecord();
    EXPECT_EQ(record.initializeSize, 56u);
    EXPECT_EQ(record.multiOutEnableAtInitialize, 5u);
    EXPECT_TRUE(record.registeredClient);
    for (const APO_CONNECTION_DESCRIPTOR* d : {&record.input, &record.output}) {
        EXPECT_EQ(d->u32Signature, 0x41434453u);
        EXPECT_EQ(d->u32MaxFrameCount, 480u);
        EXPECT_NE(d->pFormat, nullptr);
    }
    const UINT_PTR bytes = 480 * 2 * sizeof(float);
    EXPECT_TRUE(record.input.pBuffer + bytes <= record.output.pBuffer || record.output.pBuffer + bytes <= record.input.pBuffer);
    EXPECT_EQ(record.periods, (std::vector<std::uint32_t>{480, 480, 40}));
    EXPECT_TRUE(record.unlocked);
    EXPECT_TRUE(record.destroyed);

    const tooltest::WaveData output = ReadWave(folder.Path("out.wav"));
    EXPECT_EQ(output.format.type, wave::SampleType::Float);
    EXPECT_EQ(output.format.channelMask, 0x3u);
    EXPECT_EQ(output.samples, input);
    EXPECT_EQ(summary.frames, 1000u);
    EXPECT_EQ(summary.periods, 3u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// Checks that a PCM input is given to the APO as the float format it suggests, converted by the reader.
TEST_F(EngineTest, FollowsTheApoSuggestionForPcmInput) {
    wave::WaveFormat pcm = FloatWave(2, 44100, 0);
    pcm.type = wave::SampleType::Pcm;
    pcm.bitsPerSample = pcm.validBits = 16;
    WriteWave(folder.Path("in.wav"), pcm, {0.5f, -0.25f, 0.125f, 0.0f});
    ASSERT_TRUE(Run(Request("in.wav"))) << error;

    EXPECT_EQ(summary.conversions, std::vector<std::string>{"16-bit PCM to 32-bit float"});
    EXPECT_EQ(summary.inputFormat, "16-bit PCM, 2 channels, 44100 Hz");
    EXPECT_EQ(summary.apoInputFormat, "32-bit float, 2 channels, 44100 Hz");
    EXPECT_TRUE(lfxhost::IsFloat32(fakeapo::LastRecord().inputFormat));
    EXPECT_EQ(ReadWave(folder.Path("out.wav")).samples, (std::vector<float>{0.5f, -0.25f, 0.125f, 0.0f}));
}

// Checks that by default the reported latency is dropped from the start and flushed at the end, so
// that impulses keep their frames and the output keeps the input's length, also when the latency
// spans more than one period (at 7 ms a period holds 336 frames), and that the engine stream keeps
// the delay and cuts the tail.
TEST_F(EngineTest, LatencyCompensationLinesUpImpulses) {
    const struct {
        std::uint32_t latencyFrames;
        std::uint32_t periodMs;
        HNSTIME latencyHns;  // as the APO reports it, truncated
    } cases[] = {{100, 10, 20833}, {480, 7, 100000}, {672, 7, 140000}};
    std::vector<float> input(2000, 0.0f);
    input[1000] = 1.0f;
    input[1950] = 0.5f;
    WriteWave(folder.Path("in.wav"), FloatWave(1, 48000, 0), input);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latencyFrames << " frames of latency, " << c.periodMs << " ms periods");
        fakeapo::Reset({.latencyFrames = c.latencyFrames});
        lfxhost::EngineRequest request = Request("in.wav");
        request.periodMs = c.periodMs;
        request.mode = lfxhost::RunMode::kEngineStream;
        ASSERT_TRUE(Run(request)) << error;
        tooltest::WaveData plain = ReadWave(folder.Path("out.wav"));
        ASSERT_EQ(plain.frames(), 2000u);  // mono in, stereo out: channel 0 carries the copy
        EXPECT_EQ(plain.At(1000 + c.latencyFrames, 0), 1.0f);
        EXPECT_EQ(plain.At(1000, 0), 0.0f);

        fakeapo::Reset({.latencyFrames = c.latencyFrames});
        request.mode = lfxhost::RunMode::kWholeFile;
        ASSERT_TRUE(Run(request)) << error;
        EXPECT_EQ(summary.preRollFrames, 0u);  // the delay is no start to pre-roll
        EXPECT_EQ(summary.latencyHns, c.latencyHns);
        EXPECT_EQ(summary.latencyFrames, c.latencyFrames);
        const tooltest::WaveData aligned = ReadWave(folder.Path("out.wav"));
        EXPECT_EQ(aligned.frames(), 2000u);
        EXPECT_EQ(aligned.Channel(0), input);
    }
}

// Checks that the run finds the APO's start with a probe object and runs it on silence before the
// file, whole periods of it, so that the output is the input over its whole length and a change
// comes at its time in the file; that --pre-roll sets the length; and that the engine stream has
// none.
TEST_F(EngineTest, PreRollsTheApoStartFoundByAProbe) {
    const std::vector<float> input = Ramp(2000, 2);
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), input);
    const struct {
        lfxhost::RunMode mode;
        double preRollSeconds;
        std::uint64_t preRollFrames;  // the start, 1000 frames, less the latency, 100, in whole periods
        bool probed;
    } cases[] = {{lfxhost::RunMode::kWholeFile, -1, 960, true},
                 {lfxhost::RunMode::kWholeFile, 0.011, 960, false},
                 {lfxhost::RunMode::kEngineStream, -1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preRollSeconds);
        fakeapo::Reset({.latencyFrames = 100, .startUpFrames = 1000});
        lfxhost::EngineRequest request = Request("in.wav");
        request.mode = c.mode;
        request.preRollSeconds = c.preRollSeconds;
        request.changes = {{0.01, MakeSetting("PKEY_Lfx_MultiOutEnable=3")}};
        ASSERT_TRUE(Run(request)) << error;
        EXPECT_EQ(summary.preRollFrames, c.preRollFrames);
        EXPECT_EQ(summary.preRollProbed, c.probed);
        EXPECT_EQ(fakeapo::LastRecord().notificationPositions, std::vector<std::uint64_t>{c.preRollFrames + 480});
        const tooltest::WaveData output = ReadWave(folder.Path("out.wav"));
        ASSERT_EQ(output.frames(), 2000u);
        if (c.mode == lfxhost::RunMode::kWholeFile) {
            EXPECT_EQ(output.samples, input);
        } else {
            EXPECT_EQ(output.At(999, 0), 0.0f);
        }
    }
}

// Checks that timed changes are stored and then notified on another thread, each at the first
// period that starts at or after its time, and that the run waits for each notification.
TEST_F(EngineTest, DeliversTimedChangesOnTheNotificationThreadAtPeriodStarts) {
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), Ramp(4800, 2));
    lfxhost::EngineRequest request = Request("in.wav");
    request.changes = {{0.015, MakeSetting("PKEY_Lfx_MultiOutEnable=0")},
                       {0.0, MakeSetting("PKEY_Lfx_MultiOutEnable=7")},
                       {0.02, MakeSetting("PKEY_Lfx_MultiOutEnable=9")}};
    ASSERT_TRUE(Run(request)) << error;

    const fakeapo::Record& record = fakeapo::LastRecord();
    EXPECT_EQ(record.notificationPositions, (std::vector<std::uint64_t>{0, 960, 960}));
    EXPECT_EQ(record.notificationValues, (std::vector<UINT32>{7, 0, 9}));
    for (const std::thread::id& thread : record.notificationThreads) EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(summary.changesDelivered, 3);
}

// Checks the messages of runs that cannot start, and that none leaves an output file behind.
TEST_F(EngineTest, RefusedRunsNameTheReasonAndLeaveNoOutput) {
    WriteWave(folder.Path("stereo.wav"), FloatWave(2, 48000, 0x3), Ramp(100, 2));
    WriteWave(folder.Path("fast.wav"), FloatWave(2, 96000, 0x3), Ramp(100, 2));
    struct Case {
        const char* input;
        DWORD outputMask;
        double changeAt;
        std::string error;
        lfxhost::RefusedInput refusedInput = lfxhost::RefusedInput::kConvert;
    };
    const Case cases[] = {
        {"fast.wav", 0x3, -1,
         "--strict: the APO refuses the input format 32-bit float, 2 channels (stereo), 96000 Hz: 0x887D0003 "
         "(APOERR_FORMAT_NOT_SUPPORTED); it accepts 32-bit float mono, stereo, quad, surround, 5.1, 5.1 side or "
         "7.1 at 44100 or 48000 Hz; without --strict lfxhost converts",
         lfxhost::RefusedInput::kRefuseForStrict},
        {"stereo.wav", 0x33, -1,
         "the APO refuses the output format 32-bit float, 4 channels (quad), 48000 Hz for the input 32-bit float, "
         "2 channels (stereo), 48000 Hz: 0x887D0003 (APOERR_FORMAT_NOT_SUPPORTED); with this input it accepts "
         "--out-layout stereo or 5.1"},
        {"stereo.wav", 0x3, 0.5, "--change-at 0.5: the input ends at 0.002 s"},
        {"missing.wav", 0x3, -1, "cannot open " + folder.Path("missing.wav")},
    };
    for (const Case& c : cases) {
        lfxhost::EngineRequest request = Request(c.input);
        request.outputMask = c.outputMask;
        request.refusedInput = c.refusedInput;
        if (c.changeAt >= 0) request.changes = {{c.changeAt, MakeSetting("PKEY_Lfx_MultiOutEnable=0")}};
        EXPECT_FALSE(Run(request));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fast.wav", "stereo.wav"}));
}

// Checks that a run whose APO does not deliver an output fails at that period, in the run or in
// the probe of its start, unlocks and releases the APO, and leaves neither the output nor its
// temporary file.
TEST_F(EngineTest, InvalidOutputFailsTheRunWithoutLeavingFiles) {
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), Ramp(2000, 2));
    const struct {
        double preRollSeconds;
        const char* error;
    } cases[] = {
        {0, "APOProcess left the output buffer without valid data at frame 480"},
        {-1, "finding the APO's start on a probe instance: APOProcess gave no valid output for 480 frames at frame "
             "480; --pre-roll SECONDS or --engine-stream runs without the probe"},
    };
    for (const auto& c : cases) {
        fakeapo::Reset({.invalidOutputCall = 1});
        lfxhost::EngineRequest request = Request("in.wav");
        request.preRollSeconds = c.preRollSeconds;
        EXPECT_FALSE(Run(request));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(fakeapo::LastRecord().unlocked);
        EXPECT_TRUE(fakeapo::LastRecord().destroyed);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav"}));
    }
}

// Checks that a period whose output the APO flags silent is written as zeros, whatever its buffer
// holds, and the periods around it as the APO made them.
TEST_F(EngineTest, SilentOutputIsWrittenAsZeros) {
    fakeapo::Reset({.silentOutputCall = 1});
    const std::vector<float> input = Ramp(1440, 2);
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), input);
    lfxhost::EngineRequest request = Request("in.wav");
    request.preRollSeconds = 0;  // the probe would take the silent call for a start
    ASSERT_TRUE(Run(request)) << error;
    std::vector<float> expected = input;
    std::fill(expected.begin() + 480 * 2, expected.begin() + 960 * 2, 0.0f);
    EXPECT_EQ(ReadWave(folder.Path("out.wav")).samples, expected);
}

// Checks the errors of a module that cannot give the APO, and of an output that is the input.
TEST_F(EngineTest, RefusesAMissingClassAndAnOutputOverTheInput) {
    WriteWave(folder.Path("in.wav"), FloatWave(2, 48000, 0x3), Ramp(100, 2));
    lfxhost::EngineRequest request = Request("in.wav");
    request.clsid = CLSID_MMDeviceEnumerator;
    EXPECT_FALSE(Run(request));
    EXPECT_EQ(error, "DllGetClassObject for {BCDE0395-E52F-467C-8E3D-C4579291692E} failed: 0x80040111 "
                     "(CLASS_E_CLASSNOTAVAILABLE); the module has no such class: give its APO's class id with "
                     "--clsid");

    request = Request("in.wav");
    request.outputPath = request.inputPath;
    EXPECT_FALSE(Run(request));
    EXPECT_EQ(error, "the output " + request.inputPath + " is the input file; choose another output");
    EXPECT_EQ(ReadWave(folder.Path("in.wav")).frames(), 100u);
}

}  // namespace
