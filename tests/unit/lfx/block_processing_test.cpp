#include "host_fixture.h"

#include <xmmintrin.h>

#include <bit>
#include <cfloat>
#include <limits>

#include "platform/cpu_features.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/scoped_instruction_set.h"

namespace {

using BlockProcessingTest = HostFixture;

constexpr std::uint32_t kSurround = 0x107;

// The instruction sets this machine runs, plain first.
std::vector<InstructionSet> RunnableSets() {
    std::vector<InstructionSet> sets;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set)
        sets.push_back(static_cast<InstructionSet>(set));
    return sets;
}

// A value that tells the slot buffers were not written.
constexpr float kSlotSentinel = -12345.0f;

void FillSlots(LfxApoTestSeam host, float value) {
    for (auto& slot : host.slotBuffers) std::fill(std::begin(slot), std::end(slot), value);
}

bool SlotsUntouched(LfxApoTestSeam host) {
    for (const auto& slot : host.slotBuffers)
        for (float sample : slot)
            if (std::bit_cast<std::uint32_t>(sample) != std::bit_cast<std::uint32_t>(kSlotSentinel)) return false;
    return true;
}

// Interleaved frames with ordinary values, and in every frame one channel (a different one from
// frame to frame) with a special value: NaN, infinities, the largest floats, denormals, -0. One
// special per frame keeps the results independent of which NaN an addition passes on. Some frames
// carry -0 or a denormal on every channel.
std::vector<float> SpecialFrames(std::uint32_t channels, std::uint32_t frames) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f, -0.0f,
                              FLT_MIN};
    std::vector<float> samples(std::size_t{channels} * frames);
    for (std::uint32_t j = 0; j < frames; ++j) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float step = static_cast<float>(static_cast<int>((j * 7 + c * 3) % 11) - 5);
            samples[j * channels + c] = step * (0.125f + 0.5f * static_cast<float>(c));
        }
        if (j % 17 == 3) {
            for (std::uint32_t c = 0; c < channels; ++c) samples[j * channels + c] = j % 2 == 0 ? -0.0f : 3e-39f;
        } else {
            samples[j * channels + (j % channels)] = specials[(j / channels) % std::size(specials)];
        }
    }
    return samples;
}

struct LayoutPair {
    std::uint32_t in;
    std::uint32_t out;
    bool direct;  // whether the pair has a direct kernel: a copy, an expansion or a fold
};

constexpr std::uint32_t k30 = 0x7;
constexpr std::uint32_t k50 = 0x37;
constexpr std::uint32_t k70 = 0x637;

// The layout pairs the formats admit between the five layouts either side takes on its own
// (every input into stereo; stereo and every input with the front three into quad, 5.1 and 7.1),
// and those of the inputs of 3, 5 and 7 channels.
constexpr LayoutPair kAcceptedPairs[] = {
    {kStereo, kStereo, true}, {kQuad, kStereo, true},    {k51, kStereo, true},  {kSurround, kStereo, true},
    {k71, kStereo, true},     {k30, kStereo, true},      {k50, kStereo, true},  {k70, kStereo, true},
    {kStereo, kQuad, true},   {k51, kQuad, true},        {kSurround, kQuad, true}, {k71, kQuad, true},
    {k30, kQuad, true},       {k50, kQuad, true},        {k70, kQuad, true},    {kStereo, k51, true},
    {k51, k51, true},         {kSurround, k51, true},    {k71, k51, true},      {k70, k51, true},
    {kStereo, k71, true},     {k51, k71, true},          {kSurround, k71, true}, {k71, k71, true},
    {k30, k51, true},        {k50, k51, true},         {k30, k71, true},     {k50, k71, true},
    {k70, k71, true},
    {0xB, kStereo, true},
};

// Checks that a piece the chain cannot touch goes straight from input to output where the pair
// has a direct kernel (the slot buffers are not written) and comes out bit for bit as the planar
// path makes it, with the same block header, for every accepted layout pair, odd frame counts,
// special values and each instruction set the machine runs.
TEST_F(BlockProcessingTest, DirectPathMatchesPlanarPathBitForBit) {
    const test_support::ScopedInstructionSet restore;
    components.UninstallAll();
    for (const LayoutPair& pair : kAcceptedPairs) {
        SCOPED_TRACE(::testing::Message() << std::hex << pair.in << " -> " << pair.out);
        ReleaseObject();
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(pair.in, pair.out));
        SettleStartupFade();
        const std::uint32_t inChannels = inFormat.dwSamplesPerFrame;
        const std::uint32_t outChannels = outFormat.dwSamplesPerFrame;
        for (const InstructionSet set : RunnableSets()) {
            ASSERT_TRUE(ForceInstructionSet(set));
            for (const std::uint32_t frames : {1u, 3u, 5u, 7u, 127u, 481u, 1024u, 1031u}) {
                SCOPED_TRACE(::testing::Message() << InstructionSetName(set) << ", " << frames << " frames");
                // Buffers of exactly the period's size, so that the address sanitizer sees any
                // access beyond the last frame.
                const std::vector<float> input = SpecialFrames(inChannels, frames);
                std::vector<float> direct(std::size_t{frames} * outChannels, 7.0f);
                APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(input.data()), frames, BUFFER_VALID,
                                              APO_CONNECTION_PROPERTY_SIGNATURE};
                APO_CONNECTION_PROPERTY out = {reinterpret_cast<UINT_PTR>(direct.data()), 0, BUFFER_INVALID,
                                               APO_CONNECTION_PROPERTY_SIGNATURE};
                APO_CONNECTION_PROPERTY* ins[] = {&in};
                APO_CONNECTION_PROPERTY* outs[] = {&out};
                FillSlots(Seam(), kSlotSentinel);
                rt->APOProcess(1, ins, 1, outs);
                ASSERT_EQ(pair.direct, SlotsUntouched(Seam()));
                const PlanarBlock directHeader = Seam().block;

                std::fill(outBuffer.begin(), outBuffer.end(), 7.0f);
                for (std::uint32_t offset = 0; offset < frames; offset += kMaxBlockFrames)
                    Host()->RunPlanarPiece(input.data() + std::size_t{offset} * inChannels,
                                           outBuffer.data() + std::size_t{offset} * outChannels,
                                           std::min(frames - offset, kMaxBlockFrames));
                EXPECT_EQ(directHeader.presentMask, Seam().block.presentMask);
                EXPECT_EQ(directHeader.sampleRate, Seam().block.sampleRate);
                EXPECT_EQ(directHeader.frameCount, Seam().block.frameCount);
                for (std::size_t i = 0; i < direct.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(direct[i]), std::bit_cast<std::uint32_t>(outBuffer[i]))
                        << "sample " << i;
            }
        }
    }
}

// Checks that a stream locked again with another layout gets the new layout's plan: the kept plan
// belongs to the lock that built it.
TEST_F(BlockProcessingTest, DirectPathFollowsEveryLock) {
    components.UninstallAll();
    CreateAndInitialize();
    const LayoutPair sequence[] = {{k51, kStereo, true}, {kStereo, kStereo, true}, {k71, k71, true},
                                   {kStereo, k51, true}, {k51, kStereo, true}};
    for (const LayoutPair& pair : sequence) {
        SCOPED_TRACE(::testing::Message() << std::hex << pair.in << " -> " << pair.out);
        config->UnlockForProcess();
        ASSERT_EQ(S_OK, Lock(pair.in, pair.out));
        SettleStartupFade();
        const std::uint32_t frames = 481;
        const std::vector<float> input = SpecialFrames(inFormat.dwSamplesPerFrame, frames);
        const std::vector<float> direct = Process(input);
        std::vector<float> planar(direct.size(), 7.0f);
        Host()->RunPlanarPiece(input.data(), planar.data(), frames);
        for (std::size_t i = 0; i < direct.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(direct[i]), std::bit_cast<std::uint32_t>(planar[i])) << "sample " << i;
    }
}

// Checks that every piece is decided afresh and takes the planar path whenever the chain can
// touch it: in the start-up hold, while fading in, with a fade request or a restart pending, and
// with a component present; and that a period whose first piece ends the fade-in sends its second
// piece the direct way.
TEST_F(BlockProcessingTest, DirectPathOnlyWhenNothingCanTouchTheBlock) {
    // Frame j of every channel holds j, so the slots tell which piece last went through them.
    auto ramp = [this](std::uint32_t frames) {
        std::vector<float> samples(std::size_t{frames} * inFormat.dwSamplesPerFrame);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(i / inFormat.dwSamplesPerFrame);
        return samples;
    };
    auto tookPlanarPath = [this](std::vector<float> input) {
        FillSlots(Seam(), kSlotSentinel);
        Process(input);
        return !SlotsUntouched(Seam());
    };

    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(k51, kStereo));
    SettleStartupFade();
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));  // components present

    components.UninstallAll();
    ReleaseObject();
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(k51, kStereo));
    EXPECT_TRUE(tookPlanarPath(Constant(1024, 0.5f)));  // the start-up hold
    Process(Constant(3072 - 1024, 0.0f));
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));  // fading in
    // 4800 - 480 frames of fade-in left: a period of 4320 - 1024 ends with one piece of fade-in.
    Process(Constant(4320 - 1024, 0.0f));
    Process(ramp(2048));
    EXPECT_EQ(0.0f, Seam().slotBuffers[0][0]);  // the slots hold the first piece, not the second
    EXPECT_FALSE(tookPlanarPath(Constant(480, 0.5f)));

    // A request makes the pieces of the whole fade-down, hold and fade-in planar, not only the
    // piece that took it.
    Seam().fadeRequested.store(1);
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));  // fading out
    for (int i = 0; i < 40; ++i) Process(Constant(480, 0.0f));
    EXPECT_FALSE(tookPlanarPath(Constant(480, 0.5f)));
    Seam().fade.RequestRestart();
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));
    EXPECT_TRUE(tookPlanarPath(Constant(480, 0.5f)));  // fading out
}

// Checks that once an Initialize that comes after the stream was locked and already went the
// direct way created components, the next piece takes the planar path.
TEST_F(BlockProcessingTest, InitializeAfterDirectPiecesTakesTheComponents) {
    CreateObject();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    SettleStartupFade();
    FillSlots(Seam(), kSlotSentinel);
    Process(Constant(480, 0.5f));
    ASSERT_TRUE(SlotsUntouched(Seam()));  // the direct path
    ASSERT_EQ(S_OK, Initialize());
    Process(Constant(480, 0.5f));
    EXPECT_FALSE(SlotsUntouched(Seam()));
}

// Checks the buffer flags: silent copies count and flag without running the chain, invalid and
// a value the platform does not define leave the output connection alone, and valid with 0
// frames runs no piece.
TEST_F(BlockProcessingTest, BufferFlags) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    const int fadeHoldBefore = static_cast<int>(Seam().fade.holdFrames);
    std::fill(outBuffer.begin(), outBuffer.end(), 7.0f);
    Process(Constant(480, 1.0f), BUFFER_SILENT);
    EXPECT_EQ(480u, outConnection.u32ValidFrameCount);
    EXPECT_EQ(BUFFER_SILENT, outConnection.u32BufferFlags);
    EXPECT_EQ(7.0f, outBuffer[0]);
    EXPECT_EQ(fadeHoldBefore, static_cast<int>(Seam().fade.holdFrames));
    EXPECT_TRUE(log.Matching("1:Process").empty());

    for (const UINT32 flags : {UINT32{BUFFER_INVALID}, UINT32{3}}) {
        SCOPED_TRACE(flags);
        Process(Constant(480, 1.0f), flags);
        EXPECT_EQ(0u, outConnection.u32ValidFrameCount);
        EXPECT_EQ(BUFFER_INVALID, outConnection.u32BufferFlags);
        EXPECT_EQ(7.0f, outBuffer[0]);
        EXPECT_TRUE(log.Matching("1:Process").empty());
    }

    Process({}, BUFFER_VALID);
    EXPECT_EQ(0u, outConnection.u32ValidFrameCount);
    EXPECT_EQ(BUFFER_VALID, outConnection.u32BufferFlags);
    EXPECT_TRUE(log.Matching("1:Process").empty());
}

struct PieceCase {
    UINT32 frames;
    std::size_t pieces;
};

// Checks that a period is cut into pieces of at most 1024 frames.
TEST_F(BlockProcessingTest, PeriodsRunInPiecesOf1024) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    for (const PieceCase& c : {PieceCase{1024, 1}, PieceCase{1025, 2}, PieceCase{2500, 3}}) {
        log.Clear();
        Process(Constant(c.frames, 0.0f));
        EXPECT_EQ(c.pieces, log.Matching("6:Process").size()) << c.frames;
        EXPECT_EQ(c.frames, outConnection.u32ValidFrameCount);
    }
}

// Checks output channels the block does not carry: a 5.1 output fed by stereo gets zeros in the
// channels nothing upmixed.
TEST_F(BlockProcessingTest, UncarriedOutputChannelsAreSilent) {
    components.UninstallAll();
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, k51));
    SettleStartupFade();
    std::fill(outBuffer.begin(), outBuffer.end(), 7.0f);
    const auto out = Process(Constant(4, 0.5f));
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(0.5f, out[6 * f]);
        EXPECT_EQ(0.5f, out[6 * f + 1]);
        for (int c = 2; c < 6; ++c) EXPECT_EQ(0.0f, out[6 * f + c]);
    }
}

// Checks that processing allocates nothing, on the planar path with components and on the direct
// path without, with every instruction set, also while settings are latched in the hold, and that
// the caller's MXCSR comes back unchanged.
TEST_F(BlockProcessingTest, AllocatesNothingAndRestoresMxcsr) {
    const test_support::ScopedInstructionSet restore;
    for (const bool withComponents : {true, false}) {  // components cannot come back once uninstalled
        if (!withComponents) components.UninstallAll();
        for (const InstructionSet set : RunnableSets()) {
            SCOPED_TRACE(::testing::Message() << "components " << withComponents << ", " << InstructionSetName(set));
            ReleaseObject();
            CreateAndInitialize();
            ASSERT_EQ(S_OK, Lock(k71, kStereo));
            ASSERT_TRUE(ForceInstructionSet(set));
            std::fill(inBuffer.begin(), inBuffer.end(), 0.25f);
            const unsigned int callerMxcsr = _mm_getcsr() & ~0x8000u;
            _mm_setcsr(callerMxcsr);
            log.SetMuted(true);
            test_support::AllocationCounter counter;
            // The start-up fade, a request at period 4 and its fade, then (without components)
            // the direct path.
            for (int period = 0; period < 12; ++period) {
                if (period == 4) Seam().fadeRequested.exchange(1);
                ProcessBuffers(2500);
            }
            FillSlots(Seam(), kSlotSentinel);
            ProcessBuffers(2500);
            const int allocations = static_cast<int>(counter.Stop().allocations);
            log.SetMuted(false);
            EXPECT_EQ(0, allocations);
            EXPECT_EQ(callerMxcsr, _mm_getcsr());
            EXPECT_EQ(!withComponents, SlotsUntouched(Seam()));
        }
    }
}

}  // namespace
