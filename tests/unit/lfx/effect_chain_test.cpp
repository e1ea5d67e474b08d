#include "host_fixture.h"

#include <cmath>

#include "platform/cpu_features.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/scoped_instruction_set.h"

namespace {

class EffectChainTest : public HostFixture {
protected:
    void EnableEverything() {
        store->SetUInt32(PKEY_Lfx_MultiOutEnable, 1);
        store->SetUInt32(PKEY_Lfx_StereoOutEnable, 1);
        store->SetUInt32(PKEY_Lfx_Component3Enable, 1);
        store->SetUInt32(PKEY_Lfx_StereoOutSelect, 0);
        store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 0);
    }
    // The Process calls of one block, as "N(mask)".
    std::vector<std::string> ProcessCallsOfOneBlock() {
        log.Clear();
        Process(Constant(480, 0.25f));
        std::vector<std::string> calls;
        for (const auto& e : log.Entries()) {
            const auto at = e.find(":Process(");
            if (at == std::string::npos) continue;
            calls.push_back(e.substr(0, at) + e.substr(at + 8, e.find(')') - at - 7));
        }
        return calls;
    }
    // The flags the chain passed on in the block ProcessCallsOfOneBlock ran, as "N:Call(args)".
    std::vector<std::string> FlagCallsOfThatBlock() const {
        std::vector<std::string> calls;
        for (const auto& e : log.Entries())
            if (e.find(":SetChainState(") != std::string::npos || e.find(":SetComponent1Active(") != std::string::npos)
                calls.push_back(e.substr(0, e.find(')') + 1));
        return calls;
    }
};

struct DecisionCase {
    std::uint32_t inMask;
    std::uint32_t outMask;
    std::vector<std::string> processed;  // component(mask of the block it got)
    std::vector<std::string> flags;      // SetChainState and SetComponent1Active calls
    UINT32 stereoOutSelect = 0;  // the stored settings
    UINT32 multiOutEnable = 1;
};

// Checks the chain's decisions per layout pair and setting with every component present, and the
// flags it hands to components 2, 4 and 5.
TEST_F(EffectChainTest, DecisionTable) {
    const DecisionCase cases[] = {
        {kStereo, kStereo, {"1(3)", "2(3)", "3(3)", "4(3)", "6(3)"},
         {"2:SetChainState(1,0)", "4:SetComponent1Active(1)"}},
        {k51, kStereo, {"2(63)", "3(63)", "4(63)", "6(3)"}, {"2:SetChainState(0,0)", "4:SetComponent1Active(0)"}},
        {k71, kStereo, {"2(1599)", "3(1599)", "4(63)", "6(3)"},
         {"2:SetChainState(0,0)", "4:SetComponent1Active(0)"}},
        {kStereo, k51, {"1(3)", "3(3)", "6(3)"}, {}},
        {k51, k51, {"3(63)", "6(63)"}, {}},
        {k71, k51, {"3(1599)", "6(63)"}, {}},
        // Low frequency alone never forces the output remix: component 6 gets the 2.1 block.
        {0xB, kStereo, {"2(11)", "3(11)", "4(11)", "6(11)"}, {"2:SetChainState(0,0)", "4:SetComponent1Active(0)"}},
        // On an output that is not stereo, multiOutEnable alone decides about component 1.
        {kStereo, k51, {"3(3)", "6(3)"}, {}, 0, 0},
        {kStereo, kStereo, {"1(3)", "2(3)", "3(3)", "5(3)", "6(3)"},
         {"2:SetChainState(1,1)", "5:SetComponent1Active(1)"}, 1},
        {k51, kStereo, {"2(63)", "3(63)", "5(63)", "6(3)"}, {"2:SetChainState(0,1)", "5:SetComponent1Active(0)"}, 1},
        // A selection that is neither 0 nor 1 runs neither component 4 nor component 5.
        {kStereo, kStereo, {"1(3)", "2(3)", "3(3)", "6(3)"}, {"2:SetChainState(1,2)"}, 2},
    };
    for (const DecisionCase& c : cases) {
        EnableEverything();
        store->SetUInt32(PKEY_Lfx_StereoOutSelect, c.stereoOutSelect);
        store->SetUInt32(PKEY_Lfx_MultiOutEnable, c.multiOutEnable);
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(c.inMask, c.outMask));
        Process(Constant(480, 0.0f));  // the first block latches the settings
        const std::string label = std::to_string(c.inMask) + " -> " + std::to_string(c.outMask) + " select " +
                                  std::to_string(c.stereoOutSelect) + " multiOut " + std::to_string(c.multiOutEnable);
        EXPECT_EQ(c.processed, ProcessCallsOfOneBlock()) << label;
        EXPECT_EQ(c.flags, FlagCallsOfThatBlock()) << label;
        ReleaseObject();
    }
}

// Checks that without components a stereo stream passes unchanged once the start-up fade is done,
// and that a 7.1 stream is folded to stereo with the normalised stereo table.
TEST_F(EffectChainTest, NoComponentsPassesAndFolds) {
    components.UninstallAll();
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    SettleStartupFade();
    std::vector<float> input(960);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    EXPECT_EQ(input, Process(input));
    ReleaseObject();

    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(k71, kStereo));
    SettleStartupFade();
    std::vector<float> surround(8 * 16, 0.0f);
    for (int f = 0; f < 16; ++f) surround[f * 8 + 4] = 1.0f;  // back left only
    const auto out = Process(surround);
    // 7.1 into the stereo table: the front-left column collects 1 + 3g from front left, back left,
    // front center and side left; back left contributes g of that.
    const float g = 0.7071f;
    const float sum = ((1.0f + g) + g) + g;
    const float scale = 1.0f / sum;
    EXPECT_EQ(g * scale, out[0]);
    EXPECT_EQ(0.0f, out[1]);
}

// Checks that stereoOutEnable 0 on a stereo stream bypasses components 1, 2 and the 4/5 stage.
TEST_F(EffectChainTest, StereoOutDisabledBypassesStereoStages) {
    EnableEverything();
    store->SetUInt32(PKEY_Lfx_StereoOutEnable, 0);
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    Process(Constant(480, 0.0f));
    EXPECT_EQ((std::vector<std::string>{"3(3)", "6(3)"}), ProcessCallsOfOneBlock());
}

// Checks that component 1 absent leaves the stereo block to the 4/5 stage, and that component 3
// runs on a block with any one of the three front channels and skips a block without them.
TEST_F(EffectChainTest, AbsentComponent1AndFrontlessBlocks) {
    EnableEverything();
    components.Config(1).installed = false;
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    Process(Constant(480, 0.0f));
    EXPECT_EQ((std::vector<std::string>{"2(3)", "3(3)", "4(3)", "6(3)"}), ProcessCallsOfOneBlock());
    ReleaseObject();

    // Component 2 leaves only part of the 5.1 block for component 3: the back pair sends it
    // through its delay line; front center alone, or front right alone, still lets it run.
    struct Remainder {
        std::uint32_t mask;
        std::vector<std::string> processed;
    };
    const Remainder remainders[] = {{0x30, {"2(63)", "4(48)", "6(3)"}},
                                    {0x4, {"2(63)", "3(4)", "4(4)", "6(3)"}},
                                    {0x2, {"2(63)", "3(2)", "4(2)", "6(2)"}}};
    components.Config(1).installed = true;
    components.Config(2).mode = FakeProcessMode::ToOutputLayout;
    for (const Remainder& r : remainders) {
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(k51, kStereo));
        Process(Constant(480, 0.0f));
        components.State(2).outputFormat.dwChannelMask = r.mask;
        EXPECT_EQ(r.processed, ProcessCallsOfOneBlock()) << r.mask;
        ReleaseObject();
    }
}

// Checks that with sysFxDisabled the output is the input delayed by the sum of the latencies of
// components 1, 3, 4 and 6, the delay GetLatency reports, and that component 2 is skipped: on
// stereo, on 7.1 and from 7.1 to stereo (all four lines on the 7.1 block, the fold after them:
// the fold comes out the same delayed before or after the line of 6).
TEST_F(EffectChainTest, SysFxDisabledDelaysByTheReportedLatency) {
    struct LayoutCase {
        std::uint32_t inMask;
        std::uint32_t outMask;
        float frontGain;  // of front left into the output's left, front right into its right
    };
    const float g = 0.7071f;
    const LayoutCase cases[] = {
        {kStereo, kStereo, 1.0f}, {k71, k71, 1.0f}, {k71, kStereo, 1.0f / (((1.0f + g) + g) + g)}};
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inMask << " -> " << c.outMask);
        EnableEverything();
        store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
        components.Config(2).installed = false;
        components.Config(5).installed = false;
        components.Config(1).latencyFrames = 100;
        components.Config(3).latencyFrames = 250;
        components.Config(4).latencyFrames = 300;
        components.Config(6).latencyFrames = 50;
        for (int n : {1, 3, 4, 6}) components.Config(n).mode = FakeProcessMode::Gain;  // would show if run
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(c.inMask, c.outMask));
        HNSTIME latency = 0;
        ASSERT_EQ(S_OK, apo->GetLatency(&latency));
        EXPECT_EQ(static_cast<HNSTIME>(static_cast<float>(700) / 48000.0f * 10000000.0f), latency);
        SettleStartupFade();
        const std::size_t inChannels = inFormat.dwSamplesPerFrame, outChannels = outFormat.dwSamplesPerFrame;
        std::vector<float> input(inChannels * 1500, 0.0f);
        input[0] = 1.0f;
        input[1] = -1.0f;
        // The last frame stays in the lines: it shows which block each line got.
        for (std::size_t k = 0; k < inChannels; ++k) input[inChannels * 1499 + k] = 0.5f;
        const auto out = Process(input);
        for (std::size_t f = 0; f < 1500; ++f) {
            const float expectLeft = f == 700 ? c.frontGain : 0.0f;
            for (std::size_t k = 0; k < outChannels; ++k)
                ASSERT_EQ(k == 0 ? expectLeft : k == 1 ? -expectLeft : 0.0f, out[outChannels * f + k]) << f;
        }
        EXPECT_TRUE(log.Matching("1:Process").empty());
        EXPECT_TRUE(log.Matching("6:Process").empty());
        // Component 1's line got the input's layout, not the fold; its row index 99 took the
        // last of the 20 x 480 + 1500 frames.
        Seam().delayLines[0].LeaveRing();
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            EXPECT_EQ((c.inMask & (1u << p)) != 0 ? 0.5f : 0.0f, Seam().delayLines[0].samples[p][99]) << p;
        ReleaseObject();
    }
}

// Checks that a component after a bypassed stage gets the block its delay line delayed, never
// the undelayed one: component 1 stands aside for a 5.1 block, its line delays by 100 frames, to
// 5.1 the line of the downmixes adds 50 before component 6, and component 3's line 30 when it is
// bypassed.
TEST_F(EffectChainTest, ComponentsAfterABypassedStageGetTheDelayedBlock) {
    struct DelayCase {
        std::uint32_t outMask;
        bool component2;  // installed, else absent
        UINT32 component3Enable;
        std::vector<std::pair<int, int>> firstSeen;  // component, the frame it first sees the impulse at
    };
    const DelayCase cases[] = {{kStereo, true, 1, {{2, 100}, {3, 100}, {4, 100}, {6, 100}}},
                               {k51, true, 1, {{3, 100}, {6, 150}}},
                               // Without 2, and 3 bypassed, the lines of 1 and 3 reach the downmix.
                               {kStereo, false, 0, {{4, 130}, {6, 130}}}};
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.outMask << (c.component2 ? "" : " without 2"));
        EnableEverything();
        store->SetUInt32(PKEY_Lfx_Component3Enable, c.component3Enable);
        components.Config(2).installed = c.component2;
        components.Config(1).latencyFrames = 100;
        components.Config(3).latencyFrames = 30;
        components.Config(4).latencyFrames = 50;
        components.Config(5).latencyFrames = 50;  // the two share a line: the last one set wins
        components.Config(6).latencyFrames = 20;  // its own line stays out of what it sees
        for (int n = 1; n <= kComponentCount; ++n) components.Config(n).logProcess = false;
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(k51, c.outMask));
        SettleStartupFade();
        // One frame per period, so a component's first sample is the stream's frame.
        std::vector<int> seenAt(kComponentCount + 1, -1);
        for (int f = 0; f < 200; ++f) {
            std::vector<float> frame = Constant(1, 0.0f);
            if (f == 0) frame[0] = 1.0f;
            Process(frame);
            for (const auto& [n, at] : c.firstSeen)
                if (seenAt[n] < 0 && components.State(n).firstFrontLeft.load() != 0.0f) seenAt[n] = f;
        }
        for (const auto& [n, at] : c.firstSeen) EXPECT_EQ(at, seenAt[n]) << "component " << n;
        ReleaseObject();
    }
}

// Checks that the delay lines of a bypassed 7.1 chain allocate nothing, on every instruction set.
TEST_F(EffectChainTest, BypassedChainAllocatesNothing) {
    EnableEverything();
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
    for (int n = 1; n <= kComponentCount; ++n) components.Config(n).latencyFrames = 240;
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(k71, k71));
    SettleStartupFade();
    std::fill(inBuffer.begin(), inBuffer.end(), 0.25f);
    log.SetMuted(true);
    const test_support::ScopedInstructionSet restore;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        ASSERT_TRUE(ForceInstructionSet(static_cast<InstructionSet>(set)));
        test_support::AllocationCounter counter;
        for (int period = 0; period < 3; ++period) ProcessBuffers(1000);
        EXPECT_EQ(0u, counter.Stop().allocations) << InstructionSetName(static_cast<InstructionSet>(set));
    }
    log.SetMuted(false);
    EXPECT_EQ(0.25f, outBuffer[0]);  // the lines ran: 960 frames of delay, 3000 frames in
}

// Checks that bypassing components without latency adds no delay: the output lines up with what
// GetLatency reports (0) whichever components run.
TEST_F(EffectChainTest, BypassOfComponentsWithoutLatencyAddsNoDelay) {
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    HNSTIME latency = -1;
    ASSERT_EQ(S_OK, apo->GetLatency(&latency));
    EXPECT_EQ(0, latency);
    SettleStartupFade();
    std::vector<float> input(2 * 8, 0.0f);
    input[0] = 1.0f;
    const auto out = Process(input);
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(0.0f, out[2]);
}

// Checks that the direct values reach the components only in blocks that begin in the silent
// hold, in their order, with parameter 2 sent as tenths of a signed integer.
TEST_F(EffectChainTest, ParametersAreSentOnlyWhileHolding) {
    EnableEverything();
    // -997 tenths: -997 x 0.1 gives -99.7000046 in float, but -99.6999969 in double.
    store->SetUInt32(PKEY_Lfx_StereoOutParam2, static_cast<UINT32>(-997));
    store->SetUInt32(PKEY_Lfx_StereoOutParam3, 3);
    store->SetUInt32(PKEY_Lfx_StereoOutParam4, 4);
    store->SetUInt32(PKEY_Lfx_StereoOutParam5, 5);
    store->SetUInt32(PKEY_Lfx_Component3Param1, 31);
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    log.Clear();
    Process(Constant(1024, 0.0f));
    std::vector<std::string> setters;
    for (const auto& e : log.Entries())
        if (e.find(":SetParam") != std::string::npos) setters.push_back(e);
    const std::vector<std::string> expected = {"5:SetParam5(5) ftz", "5:SetParam4(4) ftz",
                                               "4:SetParam3(3) ftz", "4:SetParam5(5) ftz",
                                               "4:SetParam4(4) ftz", "4:SetParam2(-99.7000046) ftz",
                                               "3:SetParam1(31) ftz"};
    EXPECT_EQ(expected, setters);

    // The start-up hold lasts 3072 frames: the blocks starting at 1024, 2048 and 3072 still begin
    // in the hold (the last one leaves it at its first frame); later blocks never configure.
    std::vector<std::size_t> configuredPerBlock;
    for (int i = 0; i < 12; ++i) {
        log.Clear();
        Process(Constant(1024, 0.0f));
        configuredPerBlock.push_back(log.Matching("3:SetParam1").size());
    }
    const std::vector<std::size_t> expectedPerBlock = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expectedPerBlock, configuredPerBlock);
}

// Checks that an empty valid period runs nothing with every component present: no component
// call, no setter, a pending fade request left for the next real block, and the start-up
// configuration still made by the first real block of a fresh object.
TEST_F(EffectChainTest, EmptyPeriodRunsNoPiece) {
    EnableEverything();
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    log.Clear();
    Process({});
    EXPECT_EQ(std::vector<std::string>{}, log.Entries());
    EXPECT_EQ(0u, outConnection.u32ValidFrameCount);
    EXPECT_EQ(BUFFER_VALID, outConnection.u32BufferFlags);
    Process(Constant(480, 0.25f));
    EXPECT_EQ(1u, log.Matching("3:SetParam1").size());
    EXPECT_EQ(1u, log.Matching("6:Process").size());

    SettleStartupFade();
    ASSERT_EQ(FadingIn, Seam().fade.GetState());
    Seam().fadeRequested.store(1);
    log.Clear();
    Process({});
    EXPECT_EQ(std::vector<std::string>{}, log.Entries());
    EXPECT_EQ(1u, Seam().fadeRequested.load());
    EXPECT_EQ(FadingIn, Seam().fade.GetState());
    Process(Constant(480, 0.25f));
    EXPECT_EQ(0u, Seam().fadeRequested.load());
    EXPECT_EQ(FadingOut, Seam().fade.GetState());
    EXPECT_EQ(1u, log.Matching("6:Process").size());
}

// Checks that a change of stereoOutSelect swaps components 4 and 5 only at the first block that
// begins in the hold, after the fade-down, and that the fade-down, hold and fade-up take
// 4800, 3072 and 4800 frames.
TEST_F(EffectChainTest, SelectChangeSwapsAfterTheFadeDown) {
    EnableEverything();
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    SettleStartupFade();
    store->SetUInt32(PKEY_Lfx_StereoOutSelect, 1);
    ASSERT_EQ(S_OK, enumerators.Notify(PKEY_Lfx_StereoOutSelect));
    std::vector<float> output;
    std::vector<int> selected;  // per block: 4 or 5
    for (int block = 0; block < 30; ++block) {
        log.Clear();
        const auto out = Process(Constant(480, 1.0f));
        output.insert(output.end(), out.begin(), out.end());
        selected.push_back(log.Matching("5:Process").empty() ? 4 : 5);
    }
    // 4800 frames of fade-down are ten blocks of 480: component 4 runs in those, component 5 from
    // the first block that begins silent.
    for (int block = 0; block < 10; ++block) EXPECT_EQ(4, selected[block]) << block;
    for (int block = 10; block < 30; ++block) EXPECT_EQ(5, selected[block]) << block;
    EXPECT_NEAR(1.0f, output[0], 1e-6f);
    EXPECT_GT(output[2 * 4799], 0.0f);
    for (int f = 4800; f < 4800 + 3072; ++f) ASSERT_EQ(0.0f, output[2 * f]) << f;
    EXPECT_EQ(0.0f, output[2 * (4800 + 3072)]);  // the fade-up starts at gain 0
    EXPECT_GT(output[2 * (4800 + 3073)], 0.0f);
    EXPECT_EQ(1.0f, output[2 * (4800 + 3072 + 4800)]);
}

struct EnableChange {
    const PROPERTYKEY* key;
    UINT32 before;
    UINT32 after;
    std::uint32_t outMask;
    const char* observed;  // the Process calls that stop with the change
};

// Checks that a changed enable keeps deciding by its old active value through the fade-down, while
// its pending value already holds the new one, and takes effect from the first block that begins
// in the hold.
TEST_F(EffectChainTest, EnableChangesTakeEffectAfterTheFadeDown) {
    const EnableChange changes[] = {
        {&PKEY_Lfx_Component3Enable, 1, 0, kStereo, "3:Process"},
        {&PKEY_Lfx_MultiOutEnable, 1, 0, k51, "1:Process"},
        {&PKEY_Lfx_StereoOutEnable, 1, 0, kStereo, "4:Process"},
        {&PKEY_AudioEndpoint_Disable_SysFx, 0, 1, kStereo, "6:Process"},
    };
    for (const EnableChange& c : changes) {
        EnableEverything();
        store->SetUInt32(*c.key, c.before);
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(kStereo, c.outMask));
        SettleStartupFade();
        store->SetUInt32(*c.key, c.after);
        ASSERT_EQ(S_OK, enumerators.Notify(*c.key));
        std::vector<bool> ran;
        for (int block = 0; block < 14; ++block) {
            log.Clear();
            Process(Constant(480, 1.0f));
            ran.push_back(!log.Matching(c.observed).empty());
        }
        // The fade-down takes ten blocks of 480 frames.
        std::vector<bool> expected(14, false);
        for (int block = 0; block < 10; ++block) expected[block] = true;
        EXPECT_EQ(expected, ran) << c.observed;
        ReleaseObject();
    }
}

// Checks that a bypass that follows a run of the component starts from silence on each of the four
// delay lines, instead of replaying what the line held from an earlier bypass. Component 6's
// latency exceeds the silent hold (and a row's first 1024 frames), so whatever any line replays
// would reach the output after the hold.
TEST_F(EffectChainTest, BypassAfterARunStartsFromSilence) {
    EnableEverything();
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
    for (int n : {2, 5}) components.Config(n).installed = false;
    components.Config(1).latencyFrames = 100;
    components.Config(3).latencyFrames = 200;
    components.Config(4).latencyFrames = 300;
    components.Config(6).latencyFrames = kHoldFrames + 500;
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));

    // Bypassed from the start: every line fills with signal.
    std::vector<float> out;
    for (int block = 0; block < 20; ++block) out = Process(Constant(480, 0.5f));
    ASSERT_EQ(std::vector<float>(out.size(), 0.5f), out);

    // Running: each line is cleared at the first block that begins in the hold.
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 0);
    ASSERT_EQ(S_OK, enumerators.Notify(PKEY_AudioEndpoint_Disable_SysFx));
    for (int block = 0; block < 30; ++block) Process(Constant(480, 0.5f));
    ASSERT_FALSE(log.Matching("6:Process").empty());

    // Bypassed again, with silence at the input: the output stays silent throughout.
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
    ASSERT_EQ(S_OK, enumerators.Notify(PKEY_AudioEndpoint_Disable_SysFx));
    for (int block = 0; block < 30; ++block) {
        out = Process(Constant(480, 0.0f));
        ASSERT_EQ(std::vector<float>(out.size(), 0.0f), out) << "block " << block;
    }
    log.Clear();
    Process(Constant(480, 0.0f));
    EXPECT_TRUE(log.Matching("6:Process").empty());
}

// Checks that a suppressed component 6 is never run and its delay line never touched.
TEST_F(EffectChainTest, SuppressedComponent6IsNeverTouched) {
    EnableEverything();
    store->SetString(PKEY_FX_PostMixEffectClsid, u"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}");
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 1);
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    Process(Constant(480, 0.5f));
    EXPECT_TRUE(log.Matching("6:").empty());
}

}  // namespace
