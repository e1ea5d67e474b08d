#include "lfx/delay_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <vector>

#include "lfx/delay_ring.h"
#include "lfx/kernels/exchange_kernels.h"
#include "platform/cpu_features.h"
#include "tests/support/scoped_instruction_set.h"
#include "test_block.h"

namespace {

constexpr std::uint32_t kSevenOne[] = {kFrontLeft, kFrontRight, kFrontCenter, kLowFrequency,
                                       kBackLeft,  kBackRight,  kSideLeft,    kSideRight};

class DelayLineTest : public ::testing::Test {
protected:
    // Runs a stream of frames through the line in blocks of blockFrames, with frontLeft as the
    // front-left input, and returns the front-left output. Only front left is present.
    std::vector<float> RunFrontLeft(const std::vector<float>& frontLeft,
                                    std::uint32_t blockFrames) {
        std::vector<float> output;
        for (std::size_t start = 0; start < frontLeft.size(); start += blockFrames) {
            const std::size_t frames = std::min<std::size_t>(blockFrames, frontLeft.size() - start);
            for (std::size_t j = 0; j < frames; ++j)
                test.Channel(kFrontLeft)[j] = frontLeft[start + j];
            test.block.presentMask = 1u << kFrontLeft;
            test.block.frameCount = static_cast<std::uint32_t>(frames);
            line->DelayBlock(&test.block);
            output.insert(output.end(), test.Channel(kFrontLeft),
                          test.Channel(kFrontLeft) + frames);
        }
        return output;
    }

    static std::vector<float> Impulse(std::size_t frames) {
        std::vector<float> impulse(frames, 0.0f);
        impulse[0] = 1.0f;
        return impulse;
    }

    // The line is large: keep it off the stack.
    std::unique_ptr<DelayLine> line = std::make_unique<DelayLine>();
    TestBlock test;
};

// Checks that an impulse leaves a 480-frame line 480 frames later, across blocks.
TEST_F(DelayLineTest, ImpulseComesOutDelayFramesLaterAcrossBlocks) {
    line->SetDelay(480);
    const std::vector<float> output = RunFrontLeft(Impulse(1500), 256);
    for (std::size_t t = 0; t < output.size(); ++t)
        EXPECT_EQ(output[t], t == 480 ? 1.0f : 0.0f) << t;
}

// Checks that every instruction set's exchange delays every present channel of a 7.1 block by
// exactly the line's length, bit for bit, over blocks of odd sizes that wrap the row at odd
// positions, with NaN, infinity, denormals and -0 among the samples.
TEST_F(DelayLineTest, EveryInstructionSetDelaysEveryBit) {
    const std::uint32_t blocks[] = {1, 7, 13, 240, 481, 1024, 3, 999, 17};
    const test_support::ScopedInstructionSet restore;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        ASSERT_TRUE(ForceInstructionSet(static_cast<InstructionSet>(set)));
        for (const std::uint32_t delay : {240u, 37u, 1u}) {
            SCOPED_TRACE(::testing::Message() << InstructionSetName(static_cast<InstructionSet>(set)) << ", delay "
                                              << delay);
            line = std::make_unique<DelayLine>();
            line->SetDelay(delay);
            const auto input = StreamSample;
            std::uint32_t t0 = 0;
            for (const std::uint32_t frames : blocks) {
                test.block.presentMask = 0x63F;
                test.block.frameCount = frames;
                for (std::uint32_t k = 0; k < std::size(kSevenOne); ++k)
                    for (std::uint32_t j = 0; j < frames; ++j) test.Channel(kSevenOne[k])[j] = input(k, t0 + j);
                line->DelayBlock(&test.block);
                for (std::uint32_t k = 0; k < std::size(kSevenOne); ++k)
                    for (std::uint32_t j = 0; j < frames; ++j) {
                        const std::uint32_t t = t0 + j;
                        const float expected = t >= delay ? input(k, t - delay) : 0.0f;
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(expected),
                                  std::bit_cast<std::uint32_t>(test.Channel(kSevenOne[k])[j]))
                            << "channel " << k << " frame " << t;
                    }
                t0 += frames;
            }
        }
    }
}

// Checks that after Clear a line that held signal starts again from silence at position 0, over
// the whole length of a row.
TEST_F(DelayLineTest, ClearEmptiesALineThatHeldSignal) {
    for (std::uint32_t delay : {100u, kDelayLineCapacity}) {
        line->SetDelay(delay);
        RunFrontLeft(std::vector<float>(delay + 50, 0.5f), 64);
        EXPECT_EQ(line->isClear, 0u);
        line->Clear();
        EXPECT_EQ(line->isClear, 1u);
        EXPECT_EQ(line->position, 0u);
        const std::vector<float> output = RunFrontLeft(Impulse(delay + 100), 64);
        for (std::size_t t = 0; t < output.size(); ++t)
            ASSERT_EQ(output[t], t == delay ? 1.0f : 0.0f) << t << " of a line of " << delay;
    }
}

// Checks that a delay of 1 frame delays by exactly one frame, and that a line of 0 frames passes
// the block unchanged, as the component it stands in for would.
TEST_F(DelayLineTest, ShortDelays) {
    line->SetDelay(1);
    EXPECT_EQ(RunFrontLeft({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 2), (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(line->position, 0u);
    line->SetDelay(0);
    EXPECT_EQ(RunFrontLeft({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 2), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
}

// Checks that a 0-frame block moves nothing but makes the next Clear empty the line again.
TEST_F(DelayLineTest, ZeroFrameBlockOnlyMarksTheLineUsed) {
    line->SetDelay(10);
    RunFrontLeft(std::vector<float>(3, 1.0f), 3);
    line->Clear();
    test.Fill(kFrontLeft, 7.0f);
    test.block.presentMask = 1u << kFrontLeft;
    test.block.frameCount = 0;
    line->DelayBlock(&test.block);
    EXPECT_EQ(line->position, 0u);
    EXPECT_EQ(line->isClear, 0u);
    EXPECT_EQ(test.Channel(kFrontLeft)[0], 7.0f);
    line->Clear();
    EXPECT_EQ(line->isClear, 1u);
}

// Checks that an absent channel keeps its samples and gets them back at the shared position.
TEST_F(DelayLineTest, AbsentChannelKeepsItsSamplesWhilePositionAdvances) {
    line->SetDelay(4);
    test.block.frameCount = 4;
    test.block.presentMask = (1u << kFrontLeft) | (1u << kFrontRight);
    for (std::uint32_t j = 0; j < 4; ++j) {
        test.Channel(kFrontLeft)[j] = 10.0f + static_cast<float>(j);
        test.Channel(kFrontRight)[j] = 20.0f + static_cast<float>(j);
    }
    line->DelayBlock(&test.block);

    // Two frames with front right absent: its row stays, the position moves on to 2.
    test.block.presentMask = 1u << kFrontLeft;
    test.block.frameCount = 2;
    test.Fill(kFrontRight, -1.0f);
    line->DelayBlock(&test.block);
    EXPECT_EQ(test.Channel(kFrontRight)[0], -1.0f);

    test.block.presentMask = (1u << kFrontLeft) | (1u << kFrontRight);
    test.block.frameCount = 2;
    line->DelayBlock(&test.block);
    EXPECT_EQ(test.Channel(kFrontRight)[0], 22.0f);
    EXPECT_EQ(test.Channel(kFrontRight)[1], 23.0f);
}

// Checks that SetDelay on a clear line only sets the length, and on a used line empties it.
TEST_F(DelayLineTest, SetDelayClearsOnlyAUsedLine) {
    line->SetDelay(8);
    EXPECT_EQ(line->isClear, 1u);
    line->SetDelay(16);
    EXPECT_EQ(line->delayFrames, 16u);
    EXPECT_EQ(line->position, 0u);
    EXPECT_EQ(line->isClear, 1u);

    RunFrontLeft(std::vector<float>(5, 1.0f), 5);
    EXPECT_EQ(line->position, 5u);
    line->SetDelay(16);
    EXPECT_EQ(line->position, 0u);
    EXPECT_EQ(line->isClear, 1u);
    const std::vector<float> output = RunFrontLeft(std::vector<float>(16, 0.0f), 16);
    EXPECT_EQ(output, std::vector<float>(16, 0.0f));
}

// Checks that a delay above the capacity is limited to it and never writes into another row.
TEST_F(DelayLineTest, DelayAboveCapacityIsLimitedToARow) {
    line->SetDelay(kDelayLineCapacity + 1000);
    EXPECT_EQ(line->delayFrames, kDelayLineCapacity);
    const std::vector<float> output = RunFrontLeft(Impulse(kDelayLineCapacity + 600), 1024);
    for (std::size_t t = 0; t < output.size(); ++t)
        EXPECT_EQ(output[t], t == kDelayLineCapacity ? 1.0f : 0.0f) << t;
    for (std::uint32_t j = 0; j < kDelayLineCapacity; ++j)
        ASSERT_EQ(line->samples[kFrontRight][j], 0.0f) << j;
}

// Checks that a present position without a channel buffer is skipped, one without a slot or a
// slot whose buffer a component took away.
TEST_F(DelayLineTest, PresentPositionWithoutBufferIsSkipped) {
    line->SetDelay(1);
    test.block.presentMask = (1u << kFrontLeft) | (1u << kFrontRight) | (1u << kFrontLeftOfCenter) | (1u << 17);
    test.block.channels[kFrontRight] = nullptr;
    test.block.frameCount = 2;
    test.Channel(kFrontLeft)[0] = 1.0f;
    test.Channel(kFrontLeft)[1] = 2.0f;
    line->DelayBlock(&test.block);
    EXPECT_EQ(test.Channel(kFrontLeft)[0], 0.0f);
    EXPECT_EQ(test.Channel(kFrontLeft)[1], 1.0f);
    EXPECT_EQ(line->samples[kFrontLeftOfCenter][0], 0.0f);
}

// Checks that every instruction set's exchange gives the plain loop's bits in the channel and the
// row, over lengths around the vector steps.
TEST(ExchangeKernelTest, EveryInstructionSetMatchesThePlainLoop) {
    constexpr std::uint32_t kLongest = 1023;
    const ExchangeKernel kernels[] = {ExchangePlain, ExchangeSse2, ExchangeAvx2};
    // Channel and row, then the same for the reference.
    std::vector<std::vector<float>> data(4, std::vector<float>(kLongest));
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        for (const std::uint32_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 47u, 240u, kLongest}) {
            SCOPED_TRACE(::testing::Message() << InstructionSetName(static_cast<InstructionSet>(set)) << ", "
                                              << count << " samples");
            for (std::uint32_t b = 0; b < data.size(); ++b)
                for (std::uint32_t i = 0; i < kLongest; ++i) data[b][i] = StreamSample(b % 2, i);
            kernels[set](data[0].data(), data[1].data(), count);
            ExchangePlain(data[2].data(), data[3].data(), count);
            for (std::uint32_t b = 0; b < 2; ++b)
                for (std::uint32_t i = 0; i < kLongest; ++i)
                    ASSERT_EQ(Bits(data[2 + b][i]), Bits(data[b][i])) << (b == 0 ? "channel" : "row") << " sample " << i;
        }
    }
}

// Checks that a sequence runs the lines it was given, in order, only when told to, leaves out
// lines of 0 frames, and takes more lines than the ring holds.
TEST(DelayLineSequenceTest, RunsItsLinesInOrderWhenTold) {
    const std::uint32_t lengths[] = {3, 0, 5, 200, 100, 70};
    std::vector<std::unique_ptr<DelayLine>> lines;
    for (const std::uint32_t length : lengths) {
        lines.push_back(std::make_unique<DelayLine>());
        lines.back()->SetDelay(length);
    }
    auto ring = std::make_unique<DelayRing>();
    auto test = std::make_unique<TestBlock>();
    test->block.presentMask = 1u << kFrontLeft;
    test->block.frameCount = 400;
    for (std::uint32_t j = 0; j < 400; ++j) test->Channel(kFrontLeft)[j] = j == 0 ? 1.0f : 0.0f;
    DelayLineSequence sequence(ring.get());
    for (const auto& line : lines) sequence.Add(line.get(), &test->block);
    // Before Run only the first four lines of a delay have run, to make room for the fifth.
    EXPECT_EQ(lines[4]->isClear, 0u);
    EXPECT_EQ(lines[5]->isClear, 1u);
    sequence.Run(&test->block);
    for (std::uint32_t j = 0; j < 400; ++j) ASSERT_EQ(test->Channel(kFrontLeft)[j], j == 378 ? 1.0f : 0.0f) << j;
    EXPECT_EQ(lines[1]->isClear, 1u);
    for (std::size_t k : {0, 2, 3, 4, 5}) EXPECT_EQ(lines[k]->isClear, 0u) << k;
    // A second Run has nothing left to run.
    sequence.Run(&test->block);
    EXPECT_EQ(test->Channel(kFrontLeft)[378], 1.0f);
}

}  // namespace
