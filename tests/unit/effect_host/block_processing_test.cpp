#include "host_fixture.h"

#include <xmmintrin.h>

#include "tests/support/allocation_counter.h"

namespace {

using BlockProcessingTest = HostFixture;

// Checks the buffer flags: silent copies count and flag without running the chain, invalid and
// a value the platform does not define leave the output connection alone, and valid with 0
// frames runs no piece.
TEST_F(BlockProcessingTest, BufferFlags) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(kStereo, kStereo));
    const int fadeHoldBefore = static_cast<int>(Host()->fade.holdFrames);
    std::fill(outBuffer.begin(), outBuffer.end(), 7.0f);
    Process(Constant(480, 1.0f), BUFFER_SILENT);
    EXPECT_EQ(480u, outConnection.u32ValidFrameCount);
    EXPECT_EQ(BUFFER_SILENT, outConnection.u32BufferFlags);
    EXPECT_EQ(7.0f, outBuffer[0]);
    EXPECT_EQ(fadeHoldBefore, static_cast<int>(Host()->fade.holdFrames));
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

// Checks that processing allocates nothing, also while settings are latched in the hold, and that
// the caller's MXCSR comes back unchanged.
TEST_F(BlockProcessingTest, AllocatesNothingAndRestoresMxcsr) {
    CreateAndInitialize();
    ASSERT_EQ(S_OK, Lock(k71, kStereo));
    std::fill(inBuffer.begin(), inBuffer.end(), 0.25f);
    APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(inBuffer.data()), 2500, BUFFER_VALID,
                                  APO_CONNECTION_PROPERTY_SIGNATURE};
    APO_CONNECTION_PROPERTY out = {reinterpret_cast<UINT_PTR>(outBuffer.data()), 0, BUFFER_INVALID,
                                   APO_CONNECTION_PROPERTY_SIGNATURE};
    APO_CONNECTION_PROPERTY* ins[] = {&in};
    APO_CONNECTION_PROPERTY* outs[] = {&out};
    const unsigned int callerMxcsr = _mm_getcsr() & ~0x8000u;
    _mm_setcsr(callerMxcsr);
    log.SetMuted(true);
    test_support::AllocationCounter counter;
    for (int period = 0; period < 8; ++period) {
        if (period == 4) Host()->fadeRequested.exchange(1);
        rt->APOProcess(1, ins, 1, outs);
    }
    const int allocations = static_cast<int>(counter.Stop().allocations);
    log.SetMuted(false);
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(callerMxcsr, _mm_getcsr());
}

}  // namespace
