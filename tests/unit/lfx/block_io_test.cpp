#include "lfx/block_io.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "platform/cpu_features.h"
#include "tests/support/scoped_instruction_set.h"
#include "test_block.h"

namespace {

constexpr float kUntouched = -7.0f;

ChannelMap Map(std::initializer_list<std::int32_t> slots) {
    ChannelMap map;
    for (auto& entry : map.slot) entry = -1;
    std::uint32_t c = 0;
    for (std::int32_t slot : slots) map.slot[c++] = slot;
    return map;
}

// Interleaved samples whose value tells frame and channel apart.
std::vector<float> Interleaved(std::uint32_t channels, std::uint32_t frames) {
    std::vector<float> samples(static_cast<std::size_t>(channels) * frames);
    for (std::uint32_t j = 0; j < frames; ++j)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[j * channels + c] = static_cast<float>(j) + 0.01f * static_cast<float>(c + 1);
    return samples;
}

void ExpectSameBlock(const TestBlock& a, const TestBlock& b) {
    EXPECT_EQ(a.block.presentMask, b.block.presentMask);
    EXPECT_EQ(a.block.sampleRate, b.block.sampleRate);
    EXPECT_EQ(a.block.frameCount, b.block.frameCount);
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        for (std::uint32_t j = 0; j < kMaxBlockFrames; ++j)
            ASSERT_EQ(Bits(a.buffers[s][j]), Bits(b.buffers[s][j])) << s << " " << j;
}

// Interleaved samples as above, with NaNs of several payloads and signs, infinities, denormals
// and -0 among them: a copy must move every bit.
std::vector<float> WithSpecials(std::uint32_t channels, std::uint32_t frames) {
    const float specials[] = {std::bit_cast<float>(0x7FC00001u), std::bit_cast<float>(0xFFA00000u),
                              std::numeric_limits<float>::infinity(), -0.0f, 1e-40f, -1e-41f};
    std::vector<float> samples = Interleaved(channels, frames);
    for (std::size_t i = 3; i < samples.size(); i += 5) samples[i] = specials[(i / 5) % std::size(specials)];
    return samples;
}

// Checks that initialisation zeroes the block and points the nine slot positions at their buffers.
TEST(BlockIoTest, InitializePointsSlotPositionsAtTheirBuffers) {
    PlanarBlock block;
    std::memset(&block, 0xAB, sizeof block);
    alignas(64) static float buffers[kSlotCount][kMaxBlockFrames];
    for (auto& row : buffers)
        for (float& sample : row) sample = 3.0f;
    InitializePlanarBlock(&block, buffers);

    EXPECT_EQ(block.presentMask, 0u);
    EXPECT_EQ(block.sampleRate, 0u);
    EXPECT_EQ(block.frameCount, 0u);
    EXPECT_EQ(block.fill, 0u);
    const std::int32_t slotOfPosition[kSpeakerPositionCount] = {0, 1, 2,  3,  4,  5,  -1, -1, 8,
                                                                6, 7, -1, -1, -1, -1, -1, -1, -1};
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        EXPECT_EQ(block.channels[p], slotOfPosition[p] < 0 ? nullptr : buffers[slotOfPosition[p]])
            << p;
    for (const auto& row : buffers)
        for (float sample : row) ASSERT_EQ(sample, 0.0f);
}

// Checks that stereo lands in slots 0 and 1 with mask 3, a truncated rate and the frame count.
TEST(BlockIoTest, DeinterleavesStereo) {
    TestBlock test;
    const std::vector<float> source = Interleaved(2, 5);
    DeinterleaveInput(&test.block, Map({0, 1}), source.data(), 2, 5, 44100.9f);
    EXPECT_EQ(test.block.presentMask, 3u);
    EXPECT_EQ(test.block.sampleRate, 44100u);
    EXPECT_EQ(test.block.frameCount, 5u);
    for (std::uint32_t j = 0; j < 5; ++j) {
        EXPECT_EQ(test.Channel(kFrontLeft)[j], source[j * 2]);
        EXPECT_EQ(test.Channel(kFrontRight)[j], source[j * 2 + 1]);
    }
}

// Checks that unmapped and high input channels are dropped and bits are set even for 0 frames.
TEST(BlockIoTest, DeinterleaveSkipsUnmappedAndHighChannels) {
    TestBlock test;
    test.Fill(kBackCenter, 5.0f);
    const std::vector<float> source = Interleaved(12, 4);
    // Channel 1 has no slot; channel 3 goes to back center; 9 to 11 have no entry.
    const ChannelMap map = Map({0, -1, 2, 8, 3, 4, 5, 6, 7});
    DeinterleaveInput(&test.block, map, source.data(), 12, 4, 48000.0f);
    EXPECT_EQ(test.block.presentMask,
              0x1u | 0x4u | 0x100u | 0x8u | 0x10u | 0x20u | 0x200u | 0x400u);
    EXPECT_EQ(test.Channel(kFrontRight)[0], 0.0f);
    EXPECT_EQ(test.Channel(kBackCenter)[1], source[1 * 12 + 3]);
    EXPECT_EQ(test.Channel(kSideRight)[3], source[3 * 12 + 8]);

    DeinterleaveInput(&test.block, Map({-1, 2}), source.data(), 12, 0, 48000.0f);
    EXPECT_EQ(test.block.presentMask, 0x4u);
    EXPECT_EQ(test.block.frameCount, 0u);
    EXPECT_EQ(test.Channel(kBackCenter)[0], source[3]);
}

// Checks that absent slots are written as zeros and unmapped or high channels are left alone.
TEST(BlockIoTest, InterleaveWritesZerosForAbsentSlotsAndSkipsUnmapped) {
    TestBlock test;
    test.Fill(kFrontLeft, 1.0f);
    test.Fill(kFrontRight, 2.0f);
    test.Fill(kFrontCenter, 3.0f);
    test.block.presentMask = 0x3;
    test.block.frameCount = 3;
    std::vector<float> destination(10 * 4, kUntouched);
    InterleaveOutput(test.block, Map({0, 1, 2, -1, 0, 1, 0, 1, 0}), destination.data(), 10);
    for (std::uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(destination[j * 10 + 0], 1.0f);
        EXPECT_EQ(destination[j * 10 + 1], 2.0f);
        EXPECT_EQ(destination[j * 10 + 2], 0.0f);
        EXPECT_EQ(destination[j * 10 + 3], kUntouched);
        EXPECT_EQ(destination[j * 10 + 9], kUntouched);
    }
    for (std::uint32_t i = 30; i < 40; ++i) EXPECT_EQ(destination[i], kUntouched);

    std::vector<float> none(4, kUntouched);
    InterleaveOutput(test.block, Map({0}), none.data(), 0);
    EXPECT_EQ(none, std::vector<float>(4, kUntouched));
}

struct PathCase {
    std::uint32_t channels;
    ChannelMap map;
    std::uint32_t presentMask;  // for the output direction
};

class BlockIoPathTest : public ::testing::TestWithParam<PathCase> {};

// Checks that the copy kernels of every instruction set the machine runs give bit for bit what
// the reference loops give, tails and special values included.
TEST_P(BlockIoPathTest, FastPathsMatchReference) {
    const PathCase& param = GetParam();
    // Which set the machine runs shows in the test report (--gtest_output), also under Wine.
    RecordProperty("supportedInstructionSet", InstructionSetName(SupportedInstructionSet()));
    const test_support::ScopedInstructionSet restore;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        ASSERT_TRUE(ForceInstructionSet(static_cast<InstructionSet>(set)));
        SCOPED_TRACE(InstructionSetName(static_cast<InstructionSet>(set)));
        for (std::uint32_t frames : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 1021u, 1023u, 1024u}) {
            const std::vector<float> source = WithSpecials(param.channels, frames);
            TestBlock fast;
            TestBlock reference;
            fast.Fill(kFrontCenter, 4.0f);
            reference.Fill(kFrontCenter, 4.0f);
            DeinterleaveInput(&fast.block, param.map, source.data(), param.channels, frames, 48000.0f);
            DeinterleaveInputReference(&reference.block, param.map, source.data(), param.channels, frames, 48000.0f);
            ExpectSameBlock(fast, reference);

            fast.block.presentMask = param.presentMask;
            std::vector<float> fastOut(param.channels * (frames + 1), kUntouched);
            std::vector<float> referenceOut(fastOut);
            InterleaveOutput(fast.block, param.map, fastOut.data(), param.channels);
            InterleaveOutputReference(fast.block, param.map, referenceOut.data(), param.channels);
            for (std::size_t i = 0; i < fastOut.size(); ++i)
                ASSERT_EQ(Bits(fastOut[i]), Bits(referenceOut[i])) << frames;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BlockIoPathTest,
    ::testing::Values(PathCase{2, Map({0, 1}), 0x3}, PathCase{2, Map({1, 0}), 0x3},
                      PathCase{2, Map({0, 1}), 0x1}, PathCase{2, Map({0, -1}), 0x3},
                      PathCase{2, Map({6, 7}), 0x600}, PathCase{2, Map({0, 0}), 0x1},
                      PathCase{1, Map({2}), 0x4}, PathCase{1, Map({2}), 0x0},
                      PathCase{1, Map({-1}), 0x4},
                      PathCase{3, Map({0, 1, 2}), 0x7}, PathCase{3, Map({2, 0, 2}), 0x5},
                      PathCase{3, Map({0, 1, 2}), 0x3},
                      PathCase{4, Map({0, 1, 4, 5}), 0x33}, PathCase{4, Map({0, 1, 4, 5}), 0x3},
                      PathCase{4, Map({0, 1, 2, 8}), 0x107}, PathCase{4, Map({5, 4, 1, 0}), 0x33},
                      PathCase{4, Map({0, 1, 4, 4}), 0x13}, PathCase{4, Map({0, 1, -1, 5}), 0x33},
                      PathCase{5, Map({0, 1, 2, 3, 4}), 0x1F}, PathCase{5, Map({0, 1, 2, 4, 0}), 0x17},
                      PathCase{5, Map({4, 3, 2, 1, 0}), 0x1B},
                      PathCase{6, Map({0, 1, 2, 3, 4, 5}), 0x3F},
                      PathCase{6, Map({0, 1, 2, 3, 4, 5}), 0x33},
                      PathCase{6, Map({5, 4, 3, 2, 1, 0}), 0x3F},
                      // Front pair, center, back left and the side pair carried in the back slots:
                      // two channels share slot 4, and the later one must win on input.
                      PathCase{6, Map({0, 1, 2, 4, 4, 5}), 0x37},
                      PathCase{6, Map({0, 1, 2, -1, 4, 5}), 0x37},
                      PathCase{7, Map({0, 1, 2, 3, 4, 5, 6}), 0x23F},
                      PathCase{7, Map({0, 1, 2, 3, 3, 5, 0}), 0x2F},
                      PathCase{8, Map({0, 1, 2, 3, 4, 5, 6, 7}), 0x63F},
                      PathCase{8, Map({0, 1, 2, 3, 4, 5, 6, 7}), 0x10F},
                      PathCase{8, Map({7, 6, 8, 3, 2, 5, 1, 0}), 0x52F},
                      PathCase{8, Map({0, 1, 2, 3, 4, 1, 6, 0}), 0x63F},
                      PathCase{8, Map({0, 1, 2, 3, 4, 5, 6, -1}), 0x63F}));

}  // namespace
