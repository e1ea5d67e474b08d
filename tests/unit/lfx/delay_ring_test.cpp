#include "lfx/delay_ring.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <vector>

#include "platform/cpu_features.h"
#include "tests/support/scoped_instruction_set.h"
#include "test_block.h"

namespace {

constexpr std::uint32_t kFrontOfCenterAndTopBackRight = (1u << kFrontLeftOfCenter) | (1u << 17);

// Lines run through a ring beside the same lines run by DelayBlock in turn, on the same stream:
// every block, and every row and position once the ring has let go of its lines, must agree bit
// for bit.
class DelayRingTest : public ::testing::Test {
protected:
    // Sets up lines of these lengths in both groups, each started at a different position (and
    // with signal in its rows) by running it alone over k * 29 frames of 7.1.
    void MakeLines(const std::vector<std::uint32_t>& lengths) {
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            for (auto* group : {&ringed, &reference}) {
                group->push_back(std::make_unique<DelayLine>());
                group->back()->SetDelay(lengths[k]);
            }
            Fill(kLayout7Point1, static_cast<std::uint32_t>(k * 29), 20);
            ringed.back()->DelayBlock(&ringedBlock->block);
            reference.back()->DelayBlock(&referenceBlock->block);
        }
    }

    // One block of the stream through each sequence of lines (indices), in order: through
    // DelayLineSequence on one side, DelayBlock on each line in turn on the other.
    void Run(const std::vector<std::vector<std::uint32_t>>& sequences, std::uint32_t mask, std::uint32_t frames) {
        Fill(mask, frames, 0);
        for (const std::vector<std::uint32_t>& sequence : sequences) {
            DelayLineSequence lines(ring.get());
            for (const std::uint32_t k : sequence) lines.Add(ringed[k].get(), &ringedBlock->block);
            lines.Run(&ringedBlock->block);
            for (const std::uint32_t k : sequence) reference[k]->DelayBlock(&referenceBlock->block);
        }
        for (const std::int32_t p : SpeakerSlotPositions)
            for (std::uint32_t j = 0; j < frames; ++j)
                ASSERT_EQ(Bits(referenceBlock->Channel(p)[j]), Bits(ringedBlock->Channel(p)[j]))
                    << "position " << p << " frame " << t0 + j;
        t0 += frames;
    }

    void ExpectSamePositions() {
        for (std::size_t k = 0; k < ringed.size(); ++k)
            EXPECT_EQ(reference[k]->position, ringed[k]->position) << "line " << k;
    }

    // Takes the lines back from the ring and compares everything each line holds.
    void ExpectSameLines() {
        ring->Unfuse();
        ExpectSamePositions();
        for (std::size_t k = 0; k < ringed.size(); ++k) {
            EXPECT_EQ(nullptr, ringed[k]->ring) << "line " << k;
            EXPECT_EQ(reference[k]->isClear, ringed[k]->isClear) << "line " << k;
            EXPECT_EQ(reference[k]->delayFrames, ringed[k]->delayFrames) << "line " << k;
            for (const std::int32_t p : SpeakerSlotPositions)
                for (std::uint32_t j = 0; j < kDelayLineCapacity; ++j)
                    ASSERT_EQ(Bits(reference[k]->samples[p][j]), Bits(ringed[k]->samples[p][j]))
                        << "line " << k << " position " << p << " index " << j;
        }
    }

    // Both blocks get the stream's next frames on every slot, present or not.
    void Fill(std::uint32_t mask, std::uint32_t frames, std::uint32_t stream) {
        for (TestBlock* b : {ringedBlock.get(), referenceBlock.get()}) {
            b->block.presentMask = mask;
            b->block.frameCount = frames;
            for (const std::int32_t p : SpeakerSlotPositions)
                for (std::uint32_t j = 0; j < frames; ++j)
                    b->Channel(p)[j] = StreamSample(static_cast<std::uint32_t>(p) + stream, t0 + j);
        }
    }

    // Large: all off the stack.
    std::unique_ptr<DelayRing> ring = std::make_unique<DelayRing>();
    std::vector<std::unique_ptr<DelayLine>> ringed, reference;
    std::unique_ptr<TestBlock> ringedBlock = std::make_unique<TestBlock>();
    std::unique_ptr<TestBlock> referenceBlock = std::make_unique<TestBlock>();
    std::uint32_t t0 = 0;
};

// Checks that a sequence of lines run as one ring gives what the lines in turn give, on every
// instruction set: lines of different lengths (0 frames left out, 1 frame, near the capacity, a
// single line left after the 0-frame ones), started at different positions, over blocks of odd
// sizes until the ring has wrapped more than once, on several sets of present positions (present
// positions without a buffer among them).
TEST_F(DelayRingTest, MatchesTheLinesInTurn) {
    const std::vector<std::uint32_t> lineSets[] = {{240, 240, 240, 240}, {240, 37, 100, 1}, {300, 250, 0, 100},
                                                   {4095, 4096, 4093, 1}, {1, 1},           {0, 97, 0}};
    const std::uint32_t masks[] = {kLayout7Point1, kLayoutStereo, kLayoutSurround,
                                   (1u << kFrontLeft) | kFrontOfCenterAndTopBackRight};
    const std::uint32_t blocks[] = {1, 7, 13, 240, 481, 1024, 3, 999, 17, 0, 130, 1024, 1023};
    const test_support::ScopedInstructionSet restore;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        ASSERT_TRUE(ForceInstructionSet(static_cast<InstructionSet>(set)));
        for (const std::vector<std::uint32_t>& lengths : lineSets) {
            for (const std::uint32_t mask : masks) {
                SCOPED_TRACE(::testing::Message() << InstructionSetName(static_cast<InstructionSet>(set)) << ", "
                                                  << lengths.size() << " lines, the first of " << lengths[0]
                                                  << ", mask " << mask);
                ring = std::make_unique<DelayRing>();
                ringed.clear();
                reference.clear();
                t0 = 0;
                MakeLines(lengths);
                std::vector<std::uint32_t> all;
                std::uint32_t summed = 0;
                for (std::uint32_t k = 0; k < lengths.size(); ++k) {
                    all.push_back(k);
                    summed += lengths[k];
                }
                while (t0 < 2 * summed + 3000)
                    for (const std::uint32_t frames : blocks) ASSERT_NO_FATAL_FAILURE(Run({all}, mask, frames));
                ASSERT_NO_FATAL_FAILURE(ExpectSameLines());
            }
        }
    }
}

// Checks that the results stay exact whatever happens to the lines between blocks: a line leaves
// the sequence and joins it again, a held line is cleared, gets a new delay or runs by itself, the
// present positions change, and two sequences in one block take turns in the ring.
TEST_F(DelayRingTest, StaysExactWhenTheLinesChange) {
    enum class Action { kNone, kClear, kSetDelay };
    struct Step {
        const char* what;
        Action action;
        std::uint32_t line;
        std::uint32_t delay;
        std::vector<std::vector<std::uint32_t>> sequences;
        std::uint32_t mask;
    };
    const std::vector<std::uint32_t> all = {0, 1, 2, 3};
    const Step steps[] = {
        {"all four", Action::kNone, 0, 0, {all}, kLayout7Point1},
        {"line 1 leaves", Action::kNone, 0, 0, {{0, 2, 3}}, kLayout7Point1},
        {"line 1 joins again", Action::kNone, 0, 0, {all}, kLayout7Point1},
        // Lines 0 and 2 are as long as each other, and so are 1 and 3.
        {"two sequences of two", Action::kNone, 0, 0, {{0, 1}, {2, 3}}, kLayout7Point1},
        {"line 2 cleared", Action::kClear, 2, 0, {all}, kLayout7Point1},
        {"line 1 set to 500", Action::kSetDelay, 1, 500, {all}, kLayout7Point1},
        {"stereo", Action::kNone, 0, 0, {all}, kLayoutStereo},
        {"5.1", Action::kNone, 0, 0, {all}, kLayout5Point1},
        {"7.1 again", Action::kNone, 0, 0, {all}, kLayout7Point1},
        {"line 3 alone", Action::kNone, 0, 0, {{3}}, kLayout7Point1},
        {"all four after line 3 alone", Action::kNone, 0, 0, {all}, kLayout7Point1},
        {"three, then the last alone", Action::kNone, 0, 0, {{0, 1, 2}, {3}}, kLayout7Point1},
        {"line 0 cleared, then all four", Action::kClear, 0, 0, {all}, kLayoutQuad},
    };
    const std::uint32_t blocks[] = {7, 480, 13, 1024, 241};
    MakeLines({300, 240, 300, 240});
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.action == Action::kClear) {
            ringed[step.line]->Clear();
            reference[step.line]->Clear();
        }
        if (step.action == Action::kSetDelay) {
            ringed[step.line]->SetDelay(step.delay);
            reference[step.line]->SetDelay(step.delay);
        }
        for (const std::uint32_t frames : blocks) ASSERT_NO_FATAL_FAILURE(Run(step.sequences, step.mask, frames));
        ExpectSamePositions();
    }
    ExpectSameLines();
}

}  // namespace
