// The measure verb's runs through the shared engine, on modules whose response is known: the fake
// APO, a copy delayed by its latency, and this project's ZAVOLFX hosting one fake component of a
// known gain, with its own fade around a setting change.
#include "tools/measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_apo.h"
#include "server/entry_points.h"
#include "tests/support/call_log.h"
#include "tests/support/fake_component.h"
#include "tools/audio_format.h"
#include "tools/module_options.h"
#include "tools/timed_change.h"

namespace {

using lfxhost::measure::Measure;
using lfxhost::measure::MeasureRequest;
using lfxhost::measure::Measurement;

lfxhost::TimedChange Change(double seconds, const char* text) {
    lfxhost::TimedChange change;
    change.seconds = seconds;
    std::string error;
    EXPECT_TRUE(lfxhost::ParseSetting(text, &change.setting, &error)) << error;
    return change;
}

// A short request: a 0.5 s sweep keeps the runs quick.
MeasureRequest ShortRequest() {
    MeasureRequest request;
    request.sweepSeconds = 0.5;
    request.settleSeconds = 0.25;
    return request;
}

void ExpectFlatResponse(const Measurement& m, double db) {
    for (std::size_t c = 0; c < m.response.channelsDb.size(); ++c) {
        for (std::size_t i = 0; i < m.response.frequencies.size(); ++i) {
            EXPECT_NEAR(m.response.channelsDb[c][i], db, 0.1) << "channel " << c << ", " << m.response.frequencies[i] << " Hz";
        }
        EXPECT_NEAR(m.response.spotDb[c], db, 0.1) << "channel " << c;
    }
}

// Checks that the fake APO's delayed copy measures exactly its latency, beside the same figure
// from GetLatency, and a flat 0 dB on both output channels, for latencies of 0 and 37 frames and
// at two rates.
TEST(MeasureTest, DelayedCopyMeasuresItsLatencyAndUnitGain) {
    struct Case {
        std::uint32_t latency;
        std::uint32_t rate;
    };
    for (const Case& c : {Case{0, 48000}, Case{37, 48000}, Case{37, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.latency << " frames at " << c.rate << " Hz");
        fakeapo::Config config;
        config.latencyFrames = c.latency;
        fakeapo::Reset(config);
        MeasureRequest request = ShortRequest();
        request.setup.getClassObject = &fakeapo::GetClassObject;
        request.setup.clsid = fakeapo::kClsid;
        request.setup.sampleRate = c.rate;
        Measurement m;
        std::string error;
        ASSERT_TRUE(Measure(request, &m, &error)) << error;
        EXPECT_EQ(m.outputChannels, 2u);
        ASSERT_TRUE(m.arrival.found);
        EXPECT_EQ(m.arrival.delayFrames, c.latency);
        EXPECT_EQ(m.reportedLatencyFrames, c.latency);
        EXPECT_EQ(m.response.frequencies.back(), c.rate / 2.0);
        ExpectFlatResponse(m, 0.0);
    }
}

// Checks that a failing run is reported with the run it belongs to, and nothing is measured; a
// refused format is put down to the test signals, which reach the APO unconverted.
TEST(MeasureTest, RefusedFormatFailsTheMeasurement) {
    fakeapo::Reset({});
    MeasureRequest request = ShortRequest();
    request.setup.getClassObject = &fakeapo::GetClassObject;
    request.setup.clsid = fakeapo::kClsid;
    request.setup.sampleRate = 96000;  // the fake takes 44100 and 48000 only
    Measurement m;
    std::string error;
    EXPECT_FALSE(Measure(request, &m, &error));
    EXPECT_EQ(error,
              "impulse run: the test signals go to the APO as they are: the APO refuses the input format 32-bit "
              "float, 2 channels (stereo), 96000 Hz: 0x887D0003 (APOERR_FORMAT_NOT_SUPPORTED); it accepts 32-bit "
              "float mono, stereo, quad, surround, 5.1, 5.1 side or 7.1 at 44100 or 48000 Hz; choose a --rate and "
              "--in-layout it accepts");
}

class MeasureZavolfxTest : public ::testing::Test {
protected:
    MeasureZavolfxTest() : components(&log) {
        components.UninstallAll();
        components.Config(6).installed = true;
        components.Config(6).logProcess = false;
    }

    MeasureRequest Request() {
        MeasureRequest request = ShortRequest();
        request.setup.getClassObject = &DllGetClassObject;
        request.setup.clsid = lfxhost::kDefaultApoClsid;
        return request;
    }

    CallLog log;
    FakeComponents components;
};

// Checks that ZAVOLFX hosting a component that halves its block measures -6.02 dB on every
// output channel from 20 Hz to the Nyquist frequency, for stereo and 5.1 outputs, and that a
// component that claims a latency it does not apply shows as a difference: the impulse comes
// out at once while GetLatency reports the claim.
TEST_F(MeasureZavolfxTest, HalvingComponentMeasuresItsGainAndItsClaimedLatency) {
    components.Config(6).mode = FakeProcessMode::Gain;
    components.Config(6).gain = 0.5f;
    components.Config(6).latencyFrames = 100;
    for (DWORD mask : {DWORD{KSAUDIO_SPEAKER_STEREO}, DWORD{KSAUDIO_SPEAKER_5POINT1}}) {
        SCOPED_TRACE(mask);
        MeasureRequest request = Request();
        request.setup.inputMask = mask;
        request.setup.outputMask = mask;
        Measurement m;
        std::string error;
        ASSERT_TRUE(Measure(request, &m, &error)) << error;
        EXPECT_EQ(m.outputChannels, lfxhost::PositionCount(mask));
        ASSERT_TRUE(m.arrival.found);
        EXPECT_EQ(m.arrival.delayFrames, 0u);
        EXPECT_EQ(m.reportedLatencyFrames, 100u);
        ExpectFlatResponse(m, 20.0 * std::log10(0.5));
    }
}

// Checks the envelope around a setting change through ZAVOLFX's own fade at 48000 Hz: the fade
// down takes 4799 faded frames after its first frame, still at gain 1; the output is exactly
// silent for the 3072 frames of the hold and the fade up's first frame, at gain 0; the fade up
// takes the 4799 frames after it, and the level comes back where it was.
TEST_F(MeasureZavolfxTest, ChangeShowsTheFadeDownTheHoldAndTheFadeUp) {
    MeasureRequest request = Request();
    request.changes = {Change(0.5, "PKEY_Lfx_StereoOutSelect=1")};
    Measurement m;
    std::string error;
    ASSERT_TRUE(Measure(request, &m, &error)) << error;
    ASSERT_EQ(m.changes.size(), 1u);
    const lfxhost::measure::FadePhases& f = m.changes[0].phases;
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.downStart, 24001u);  // 0.5 s is a period start; the change is delivered there
    EXPECT_EQ(f.holdStart - f.downStart, 4799u);
    EXPECT_EQ(f.holdEnd - f.holdStart, 3073u);
    EXPECT_EQ(f.upEnd - f.holdEnd, 4799u);
    EXPECT_NEAR(f.levelAfter / f.levelBefore, 1.0, 1e-6);
    ASSERT_FALSE(m.changes[0].envelopeDb.empty());
    EXPECT_EQ(m.changes[0].envelopeSeconds.size(), m.changes[0].envelopeDb.size());
}

// Checks that each change's run starts with every earlier change made and no later one, whatever
// order they were given in: with components 4 (halving) and 5 (quartering) installed and the
// stereo path off, enabling it at 0.5 s halves the level, and selecting component 5 at 0.6 s
// halves it again only because the path is on by then; in a run without the first change the
// second would change nothing, and one that started with the second would quarter the first.
TEST_F(MeasureZavolfxTest, LaterChangeRunsStartWithTheEarlierChangesMade) {
    components.Config(4).installed = true;
    components.Config(4).mode = FakeProcessMode::Gain;
    components.Config(4).gain = 0.5f;
    components.Config(5).installed = true;
    components.Config(5).mode = FakeProcessMode::Gain;
    components.Config(5).gain = 0.25f;
    MeasureRequest request = Request();
    request.changes = {Change(0.6, "PKEY_Lfx_StereoOutSelect=1"), Change(0.5, "PKEY_Lfx_StereoOutEnable=1")};
    Measurement m;
    std::string error;
    ASSERT_TRUE(Measure(request, &m, &error)) << error;
    ASSERT_EQ(m.changes.size(), 2u);
    for (const lfxhost::measure::ChangeMeasurement& change : m.changes) {
        SCOPED_TRACE(change.change.seconds);
        ASSERT_TRUE(change.phases.found);
        EXPECT_NEAR(change.phases.levelAfter / change.phases.levelBefore, 0.5, 1e-6);
    }
    EXPECT_EQ(m.changes[0].change.seconds, 0.6);
}

// Checks that a change within the fade of the one before is still measured whole, from its own
// change frame, and that the one before keeps its own fade.
TEST_F(MeasureZavolfxTest, ChangeWithinTheFadeOfTheOneBeforeIsMeasuredWhole) {
    MeasureRequest request = Request();
    request.changes = {Change(0.55, "PKEY_Lfx_StereoOutSelect=0"), Change(0.5, "PKEY_Lfx_StereoOutSelect=1")};
    Measurement m;
    std::string error;
    ASSERT_TRUE(Measure(request, &m, &error)) << error;
    ASSERT_EQ(m.changes.size(), 2u);
    for (const lfxhost::measure::ChangeMeasurement& change : m.changes) {
        SCOPED_TRACE(change.change.seconds);
        const lfxhost::measure::FadePhases& f = change.phases;
        ASSERT_TRUE(f.found);
        EXPECT_EQ(f.downStart, change.changeFrame + 1);
        EXPECT_EQ(f.holdStart - f.downStart, 4799u);
        EXPECT_EQ(f.holdEnd - f.holdStart, 3073u);
        EXPECT_EQ(f.upEnd - f.holdEnd, 4799u);
        EXPECT_NEAR(f.levelAfter / f.levelBefore, 1.0, 1e-6);
    }
}

}  // namespace
