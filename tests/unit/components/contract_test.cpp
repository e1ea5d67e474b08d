/*
 * Holds the components to one shared contract, whatever effect each applies: silence stays silent,
 * writes stay inside the named frames and channels, refused calls change nothing, and processing
 * does not allocate. The parameterised tests each take a component number with an input mask and
 * the output mask it must leave, build a fresh configured component and run it in place on a
 * TestBlock. Guard values and seeded noise make a stray write show up as a changed sample. A
 * separate test bounds the latency of each component over a range of rates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "component_harness.h"
#include "tests/support/allocation_counter.h"

namespace component_tests {
namespace {

// A block layout each component meets in the chain and the layout it leaves.
struct ContractCase {
    int component;
    // Bit p stands for speaker position p in both masks, so 0x37 names positions 0, 1, 2, 4 and 5.
    std::uint32_t inputMask;
    std::uint32_t outputMask;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContractCase; without it a failing case is printed as raw bytes.
void PrintTo(const ContractCase& c, std::ostream* os) {
    *os << "component " << c.component << ", mask " << c.inputMask;
}

class ComponentContractTest : public ::testing::TestWithParam<ContractCase> {};

// Fills frames [0, frames) of every channel of `mask` with noise.
void FillNoise(TestBlock* t, std::uint32_t mask, std::uint32_t frames, std::uint32_t seed) {
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if ((mask & (1u << p)) == 0) continue;
        // Adding p gives each channel its own noise, while the same seed fills a second block
        // identically, which the write check relies on. Samples from `frames` on keep what they
        // held.
        const std::vector<float> noise = Noise(0.5f, frames, seed + p);
        std::copy(noise.begin(), noise.end(), t->Channel(p));
    }
}

// Checks that silence in gives exact silence out, from a fresh component and across blocks.
TEST_P(ComponentContractTest, SilenceInGivesSilenceOut) {
    const ContractCase c = GetParam();
    Component component = MakeConfigured(c.component);
    std::uint32_t mask = 0;
    // 4800 frames in blocks of 480 make ten calls on the same component, so state carried from one
    // block to the next must stay silent too.
    const Channels out = RunStream(component.processor.get(), c.inputMask,
                                   OnEvery(c.inputMask, std::vector<float>(4800, 0.0f)), 480, &mask);
    EXPECT_EQ(c.outputMask, mask);
    for (const auto& channel : out)
        for (float v : channel) ASSERT_EQ(0.0f, v);
}

// Checks that a component writes only frameCount frames of its output channels and names them.
TEST_P(ComponentContractTest, WritesOnlyItsFramesAndChannels) {
    const ContractCase c = GetParam();
    Component component = MakeConfigured(c.component);
    // One component takes all three sizes in turn: a count that is no multiple of a vector width,
    // an empty block that must leave every sample alone yet still set the output mask, and a
    // completely full block.
    for (std::uint32_t frames : {333u, 0u, kMaxBlockFrames}) {
        TestBlock t;
        FillNoise(&t, c.inputMask, frames, 7);
        // Processing is in place and overwrites its input, so this twin with the same noise keeps
        // what the samples were before the call.
        TestBlock before;
        FillNoise(&before, c.inputMask, frames, 7);
        t.block.presentMask = c.inputMask;
        t.block.sampleRate = 48000;
        t.block.frameCount = frames;
        t.block.fill = 0;
        ASSERT_EQ(S_OK, component.processor->Process(&t.block, &t.block));
        EXPECT_EQ(c.outputMask, t.block.presentMask) << frames << " frames";
        EXPECT_EQ(48000u, t.block.sampleRate);
        EXPECT_EQ(frames, t.block.frameCount);
        EXPECT_EQ(0u, t.block.fill);
        for (std::uint32_t s = 0; s < kSlotCount; ++s) {
            const std::uint32_t p = static_cast<std::uint32_t>(SpeakerSlotPositions[s]);
            const bool written = (c.outputMask & (1u << p)) != 0;
            for (std::uint32_t i = 0; i < kMaxBlockFrames; ++i) {
                if (written && i < frames) {
                    ASSERT_TRUE(std::isfinite(t.Channel(p)[i])) << "position " << p;
                } else {
                    // Covers the frames past the count and the channels outside the output mask.
                    // For component 1 with mask 0x3 position 3 must still hold kGuard; for
                    // component 4 with 0x3F positions 2 to 5 must still hold their input noise.
                    ASSERT_EQ(before.Channel(p)[i], t.Channel(p)[i]) << "position " << p << " frame " << i;
                }
            }
        }
    }
}

// Checks that refused calls report their error and leave the block and the latency unchanged.
TEST_P(ComponentContractTest, RefusesBadBlocksAndFormats) {
    const ContractCase c = GetParam();
    Component component = MakeConfigured(c.component);
    UINT32 latency = 0;
    ASSERT_EQ(S_OK, component.processor->GetLatencyFrames(&latency));

    TestBlock t;
    TestBlock other;
    t.block.presentMask = c.inputMask;
    t.block.frameCount = kMaxBlockFrames + 1;
    EXPECT_EQ(E_INVALIDARG, component.processor->Process(&t.block, &t.block));
    // The count is valid from here on, so the next refusal can only be due to the output being a
    // different block from the input.
    t.block.frameCount = 16;
    EXPECT_EQ(E_INVALIDARG, component.processor->Process(&t.block, &other.block));
    EXPECT_EQ(E_POINTER, component.processor->Process(nullptr, &t.block));
    EXPECT_EQ(E_POINTER, component.processor->Process(&t.block, nullptr));
    EXPECT_EQ(c.inputMask, t.block.presentMask);
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        for (std::uint32_t i = 0; i < kMaxBlockFrames; ++i)
            ASSERT_EQ(kGuard, t.Channel(SpeakerSlotPositions[s])[i]);

    const FormatPair host = HostFormats(c.component);
    EXPECT_EQ(E_POINTER, component.processor->SetFormats(nullptr, &host.output));
    EXPECT_EQ(E_POINTER, component.processor->SetFormats(&host.input, nullptr));
    for (float rate : {0.0f, 10.0f, -48000.0f, 768000.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        // The rest of the pair is valid but for 44100 Hz, not the 48000 Hz in force, so a
        // component that took it over before refusing can show it in its latency: component 3
        // would report 221 frames instead of 240.
        FormatPair bad = HostFormats(c.component, 44100.0f);
        bad.input.fFramesPerSecond = rate;
        EXPECT_EQ(E_INVALIDARG, component.processor->SetFormats(&bad.input, &bad.output)) << rate;
    }
    UINT32 after = 0;
    ASSERT_EQ(S_OK, component.processor->GetLatencyFrames(&after));
    EXPECT_EQ(latency, after);
}

// Checks that Process allocates nothing, also right after SetFormats and parameter changes, with
// the kernels of every instruction set this machine runs.
TEST_P(ComponentContractTest, ProcessAllocatesNothing) {
    const ContractCase c = GetParam();
    Component component = MakeConfigured(c.component);
    TestBlock t;
    long count = 0;
    for (std::uint32_t set = 0; set < kInstructionSetCount; ++set) {
        ScopedInstructionSet forced(static_cast<InstructionSet>(set));
        if (!forced.forced()) continue;
        for (int k = 0; k < 4; ++k) {
            // The cast holds because MakeComponent queried the control pointer by this component's
            // own control ID. The value changes on every pass, here 0, 3, 6 and 9, so Process runs
            // straight after a parameter change.
            if (c.component == 3) static_cast<ComponentControl3*>(component.control.get())->SetParam1(3u * k);
            if (c.component == 4) static_cast<ComponentControl4*>(component.control.get())->SetParam3(400u * k);
            if (c.component == 5) static_cast<ComponentControl5*>(component.control.get())->SetParam4(30u * k);
            FillNoise(&t, c.inputMask, kMaxBlockFrames, k);
            t.block.presentMask = c.inputMask;
            t.block.frameCount = kMaxBlockFrames;
            // Counting starts only after the noise is in place, because FillNoise allocates a
            // vector for each channel.
            test_support::AllocationCounter counter;
            component.processor->Process(&t.block, &t.block);
            count += static_cast<long>(counter.Stop().allocations);
        }
    }
    EXPECT_EQ(0, count);
}

// Components 1, 4 and 5 leave a mask that can differ from their input: 1 widens stereo to five
// channels but keeps 0x3F, while 4 and 5 fold each layout down to 0x3. The others keep the mask
// they get.
INSTANTIATE_TEST_SUITE_P(HostLayouts, ComponentContractTest,
                         ::testing::Values(ContractCase{1, 0x3, 0x37}, ContractCase{1, 0x3F, 0x3F},
                                           ContractCase{2, 0x3F, 0x3F}, ContractCase{2, 0x3, 0x3},
                                           ContractCase{3, 0x3F, 0x3F}, ContractCase{3, 0x63F, 0x63F},
                                           ContractCase{4, 0x3F, 0x3}, ContractCase{4, 0x73F, 0x3},
                                           ContractCase{5, 0x3F, 0x3}, ContractCase{5, 0x7, 0x3},
                                           ContractCase{6, 0x3F, 0x3F}, ContractCase{6, 0x3, 0x3}));

// Checks that every latency fits the host delay lines at every rate and is 0 where there is none.
TEST(ComponentLatency, StaysWithinTheHostDelayLines) {
    for (float rate : {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f}) {
        for (int n = 1; n <= kComponentCount; ++n) {
            Component component = MakeConfigured(n, rate);
            // Starts above the 4096 limit, so a call that returned S_OK without storing a latency
            // would fail the check below.
            UINT32 frames = 12345;
            ASSERT_EQ(S_OK, component.processor->GetLatencyFrames(&frames));
            EXPECT_LE(frames, 4096u) << "component " << n << " at " << rate;
            if (n != 3 && n != 6) {
                EXPECT_EQ(0u, frames) << "component " << n;
            }
        }
    }
}

}  // namespace
}  // namespace component_tests
