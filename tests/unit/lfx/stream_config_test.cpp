#include "host_fixture.h"

#include <bit>

namespace {

using StreamConfigTest = HostFixture;

std::string FormatsOf(const CallLog& log, int n) {
    const auto calls = log.Matching(std::to_string(n) + ":SetFormats");
    return calls.empty() ? "none" : calls.back().substr(calls.back().find('(') + 1);
}

struct LayoutCase {
    std::uint32_t outMask;
    const char* component1;  // output layout given to component 1
};

// Checks the layouts handed to each component at lock for every output layout.
TEST_F(StreamConfigTest, FormatsPerOutputLayout) {
    const LayoutCase cases[] = {{k71, "1591/7@48000"}, {k51, "55/5@48000"}, {kQuad, "51/4@48000"},
                                {kStereo, "55/5@48000"}};
    for (const LayoutCase& c : cases) {
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(kStereo, c.outMask));
        const std::string out = std::to_string(c.outMask) + "/" + std::to_string(std::popcount(c.outMask)) + "@48000";
        EXPECT_EQ("3/2@48000," + std::string(c.component1) + ")", FormatsOf(log, 1));
        EXPECT_EQ("3/2@48000," + out + ")", FormatsOf(log, 2));
        EXPECT_EQ("63/6@48000,63/6@48000)", FormatsOf(log, 3));
        EXPECT_EQ("63/6@48000,3/2@48000)", FormatsOf(log, 4));
        EXPECT_EQ("63/6@48000,3/2@48000)", FormatsOf(log, 5));
        EXPECT_EQ("3/2@48000," + out + ")", FormatsOf(log, 6));
        EXPECT_TRUE(log.Matching("2:GetLatencyFrames").empty());
        ReleaseObject();
        log.Clear();
    }
}

// Checks the mask defaults and channel maps taken at lock: a 2-channel input with mask 0 is
// carried as stereo, and a 5.1 side layout is carried in the back slots.
TEST_F(StreamConfigTest, LockCachesFormatsWithDefaultMasks) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    EXPECT_EQ(kStereo, Seam().inputFormat.dwChannelMask);
    EXPECT_EQ(0, Seam().inputMap.slot[0]);
    EXPECT_EQ(1, Seam().inputMap.slot[1]);
    EXPECT_EQ(-1, Seam().inputMap.slot[2]);
    EXPECT_EQ(S_OK, config->UnlockForProcess());
    EXPECT_EQ(APOERR_ALREADY_UNLOCKED, config->UnlockForProcess());
    ASSERT_EQ(S_OK, Lock(0x60F, kStereo));
    const std::int32_t expected[] = {0, 1, 2, 3, 4, 5, -1, -1, -1};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(expected[c], Seam().inputMap.slot[c]) << c;
}

// Checks that a refused lock leaves formats, maps and components untouched.
TEST_F(StreamConfigTest, FailedLockChangesNothing) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    log.Clear();
    EXPECT_EQ(APOERR_APO_LOCKED, Lock(k51, k51));
    EXPECT_EQ(kStereo, Seam().inputFormat.dwChannelMask);
    EXPECT_TRUE(log.Entries().empty());
}

// Checks GetLatency's answers: null pointer, unlocked, and no component.
TEST_F(StreamConfigTest, GetLatencyReportsTheChainDelay) {
    components.UninstallAll();
    CreateAndInitialize();
    HNSTIME latency = -1;
    EXPECT_EQ(E_POINTER, apo->GetLatency(nullptr));
    EXPECT_EQ(APOERR_ALREADY_UNLOCKED, apo->GetLatency(&latency));
    EXPECT_EQ(-1, latency);
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    EXPECT_EQ(E_POINTER, apo->GetLatency(nullptr));
    EXPECT_EQ(S_OK, apo->GetLatency(&latency));
    EXPECT_EQ(0, latency);
}

struct LatencyCase {
    bool installed[kComponentCount];
    UINT32 latencyFrames[kComponentCount];
    HNSTIME expected;
    std::uint32_t delayLines[4];  // the lengths each line is set to at lock
};

// Checks which components' latencies GetLatency sums (component 4 or else 5, never 2), converted
// to 100-ns units in float, and the delay-line lengths the lock sets from the same latencies.
TEST_F(StreamConfigTest, GetLatencySumsTheChainInFloat) {
    const LatencyCase cases[] = {
        {{true, false, false, false, false, true}, {480, 0, 0, 0, 0, 100}, 120833, {480, 0, 0, 100}},
        // 129 frames at 48000: 26875 in float arithmetic, 26874 in double.
        {{true, false, false, false, false, false}, {129, 0, 0, 0, 0, 0}, 26875, {129, 0, 0, 0}},
        // With both alternatives the report takes component 4's latency, while delay line 3 ends
        // with component 5's.
        {{true, true, true, true, true, true}, {10, 5000, 20, 30, 1000, 40}, 20833, {10, 20, 1000, 40}},
        {{false, false, false, false, true, false}, {0, 0, 0, 0, 250, 0}, 52083, {0, 0, 250, 0}},
    };
    for (const LatencyCase& c : cases) {
        for (int n = 1; n <= kComponentCount; ++n) {
            components.Config(n).installed = c.installed[n - 1];
            components.Config(n).latencyFrames = c.latencyFrames[n - 1];
        }
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
        HNSTIME latency = -1;
        EXPECT_EQ(S_OK, apo->GetLatency(&latency));
        EXPECT_EQ(c.expected, latency);
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(c.delayLines[line], Seam().delayLines[line].delayFrames) << "line " << line + 1;
        ReleaseObject();
    }
}

// Checks that failing latency queries leave their component out of the sum, and that a failing
// query of component 6 (or the last query made) fails GetLatency without writing.
TEST_F(StreamConfigTest, FailedLatencyQueries) {
    for (int n : {2, 5}) components.Config(n).installed = false;
    components.Config(1).latencyFrames = 480;
    components.Config(3).latencyFrames = 48;
    components.Config(4).latencyFrames = 4800;
    components.Config(6).latencyFrames = 96;
    components.Config(3).latencyResult = E_FAIL;
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    EXPECT_EQ(0u, Seam().delayLines[1].delayFrames);
    HNSTIME latency = -1;
    EXPECT_EQ(S_OK, apo->GetLatency(&latency));
    EXPECT_EQ(static_cast<HNSTIME>(static_cast<float>(480 + 4800 + 96) / 48000.0f * 10000000.0f), latency);
    components.Config(6).latencyResult = E_UNEXPECTED;
    latency = -1;
    EXPECT_EQ(E_UNEXPECTED, apo->GetLatency(&latency));
    EXPECT_EQ(-1, latency);
}

// Checks that the format queries answer with the host's rules (input rates 44100/48000 only).
TEST_F(StreamConfigTest, FormatQueriesUseTheHostRules) {
    CreateObject();
    const UNCOMPRESSEDAUDIOFORMAT at96k = FloatFormat(kStereo, 96000.0f);
    IAudioMediaType* requested = nullptr;
    ASSERT_EQ(S_OK, CreateMediaTypeFromUncompressedFormat(&at96k, &requested));
    IAudioMediaType* supported = nullptr;
    EXPECT_EQ(APOERR_FORMAT_NOT_SUPPORTED, apo->IsInputFormatSupported(nullptr, requested, &supported));
    EXPECT_EQ(nullptr, supported);
    EXPECT_EQ(S_OK, apo->IsOutputFormatSupported(nullptr, requested, &supported));
    EXPECT_EQ(requested, supported);
    supported->Release();
    requested->Release();
}

}  // namespace
