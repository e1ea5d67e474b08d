#include "lfx/channel_remixer.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "tests/support/scoped_instruction_set.h"
#include "test_block.h"

namespace {

constexpr float g = 0.7071f;
constexpr std::uint32_t kStereo = 3;
constexpr std::uint32_t k51 = 63;
constexpr std::uint32_t k71 = 1599;

// Gives every present channel a distinct value per frame, so each output shows its inputs.
float Sample(std::uint32_t position, std::uint32_t frame) {
    return static_cast<float>(position + 1) * 0.125f + static_cast<float>(frame) * 0.001f;
}

void FillBlock(TestBlock& test, std::uint32_t mask, std::uint32_t frames) {
    test.block.presentMask = mask;
    test.block.frameCount = frames;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        if ((mask & (1u << p)) != 0 && test.Channel(p) != nullptr)
            for (std::uint32_t j = 0; j < frames; ++j) test.Channel(p)[j] = Sample(p, j);
}

// More than two runs of the mixer, the last one partial.
constexpr std::uint32_t kFrames = 150;

struct Term {
    float tableGain;  // the table's gain, scaled by the normalisation
    std::uint32_t input;
};

struct OutputCheck {
    std::uint32_t position;
    std::vector<Term> terms;  // in row order
};

struct FirstRemixCase {
    const char* name;
    std::uint32_t inputMask;
    std::uint32_t targetMask;
    float largestColumnSum;  // summed in row order, as the load does
    float approximateScale;
    std::vector<OutputCheck> outputs;
    std::vector<std::uint32_t> kept;  // inputs no column keeps: they keep their samples
};

class ChannelRemixerFirstRemixTest : public ::testing::TestWithParam<FirstRemixCase> {};

// Checks the first remix of a block: the matrix is normalised by the largest column sum of the
// present inputs, and every output is gain x input + out over its inputs in row order, exactly.
TEST_P(ChannelRemixerFirstRemixTest, NormalisesAndMixes) {
    const FirstRemixCase& c = GetParam();
    TestBlock test;
    FillBlock(test, c.inputMask, kFrames);
    ChannelRemixer remixer;
    remixer.Remix(&test.block, c.targetMask);

    const float scale = 1.0f / c.largestColumnSum;
    EXPECT_NEAR(scale, c.approximateScale, 1e-5f);
    EXPECT_EQ(test.block.presentMask, c.targetMask);
    for (std::uint32_t j = 0; j < kFrames; ++j) {
        for (const OutputCheck& output : c.outputs) {
            // out = gain x input + out over the inputs in row order, starting from 0.
            float expected = 0.0f;
            for (const Term& term : output.terms)
                expected = (term.tableGain * scale) * Sample(term.input, j) + expected;
            ASSERT_EQ(test.Channel(output.position)[j], expected) << "position " << output.position << " frame " << j;
        }
        for (std::uint32_t p : c.kept) ASSERT_EQ(test.Channel(p)[j], Sample(p, j)) << "position " << p;
    }
}

constexpr std::uint32_t kNineChannels = k71 | (1u << kBackCenter);

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChannelRemixerFirstRemixTest,
    ::testing::Values(
        // 5.1 into stereo: 1 / (1 + g + g), about 0.41422; low frequency dropped.
        FirstRemixCase{"FiveOneIntoStereo", k51, kStereo, (1.0f + g) + g, 0.41422f,
                       {{kFrontLeft, {{1.0f, kFrontLeft}, {g, kBackLeft}, {g, kFrontCenter}}},
                        {kFrontRight, {{1.0f, kFrontRight}, {g, kBackRight}, {g, kFrontCenter}}}},
                       {kLowFrequency}},
        // 7.1 into 5.1: 1 / (1 + g), about 0.58579, from the back-left column.
        FirstRemixCase{"SevenOneIntoFiveOne", k71, k51, 1.0f + g, 0.58579f,
                       {{kBackLeft, {{1.0f, kBackLeft}, {g, kSideLeft}}},
                        {kFrontLeft, {{1.0f, kFrontLeft}, {0.5f, kSideLeft}}},
                        {kLowFrequency, {{1.0f, kLowFrequency}}}},
                       {}},
        // Nine channels into quad: the back-left column sums 1 + g + g.
        FirstRemixCase{"NineChannelsIntoQuad", kNineChannels, 51, (1.0f + g) + g, 0.41422f,
                       {{kFrontLeft, {{1.0f, kFrontLeft}, {g, kFrontCenter}, {0.5f, kSideLeft}}},
                        {kBackRight, {{1.0f, kBackRight}, {g, kSideRight}, {g, kBackCenter}}}},
                       {}},
        // Nine channels into 7.1: back center split over the back pair, 1 / (1 + g).
        FirstRemixCase{"NineChannelsIntoSevenOne", kNineChannels, k71, 1.0f + g, 0.58579f,
                       {{kBackLeft, {{1.0f, kBackLeft}, {g, kBackCenter}}},
                        {kSideRight, {{1.0f, kSideRight}}},
                        {kFrontCenter, {{1.0f, kFrontCenter}}}},
                       {}}),
    [](const ::testing::TestParamInfo<FirstRemixCase>& info) { return std::string(info.param.name); });

// Checks that stereo into 5.1 keeps unit gains and writes zeros into the unfed columns.
TEST(ChannelRemixerTest, StereoIntoFiveOneWritesSilentColumns) {
    TestBlock test;
    for (std::uint32_t p : {kFrontCenter, kLowFrequency, kBackLeft, kBackRight}) test.Fill(p, 9.0f);
    FillBlock(test, kStereo, kFrames);
    ChannelRemixer remixer;
    remixer.Remix(&test.block, k51);

    EXPECT_EQ(test.block.presentMask, k51);
    for (std::uint32_t j = 0; j < kFrames; ++j) {
        EXPECT_EQ(test.Channel(kFrontLeft)[j], Sample(kFrontLeft, j));
        EXPECT_EQ(test.Channel(kFrontRight)[j], Sample(kFrontRight, j));
        for (std::uint32_t p : {kFrontCenter, kLowFrequency, kBackLeft, kBackRight})
            EXPECT_EQ(test.Channel(p)[j], 0.0f) << p;
    }
    EXPECT_EQ(test.Channel(kFrontCenter)[kFrames], 9.0f);
}

struct TableCase {
    std::uint32_t targetMask;
    const float (*table)[kRemixRowWidth];
    std::uint32_t resultMask;
};

class ChannelRemixerTableTest : public ::testing::TestWithParam<TableCase> {};

// Checks that the target mask selects the table and the result mask, also for 0 frames.
TEST_P(ChannelRemixerTableTest, TargetSelectsTable) {
    TestBlock test;
    FillBlock(test, k71 | (1u << kBackCenter), 0);
    ChannelRemixer remixer;
    remixer.Remix(&test.block, GetParam().targetMask);
    EXPECT_EQ(remixer.loadedTable, GetParam().table);
    EXPECT_EQ(test.block.presentMask, GetParam().resultMask);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ChannelRemixerTableTest,
    ::testing::Values(TableCase{51, kRemixToQuad, 51}, TableCase{63, kRemixTo51, 63},
                      TableCase{1599, kRemixTo71, 1599}, TableCase{3, kRemixToStereo, 3},
                      TableCase{263, kRemixToStereo, 3}, TableCase{0, kRemixToStereo, 3},
                      TableCase{1591, kRemixToStereo, 3}));

// Checks that a 7.1 block sent to 5.1 after a stereo target comes out as 5.1.
TEST(ChannelRemixerTest, ReloadsWhenTargetChanges) {
    ChannelRemixer remixer;
    TestBlock first;
    FillBlock(first, k71, kFrames);
    remixer.Remix(&first.block, kStereo);
    ASSERT_EQ(first.block.presentMask, kStereo);

    TestBlock reused;
    TestBlock fresh;
    FillBlock(reused, k71, kFrames);
    FillBlock(fresh, k71, kFrames);
    remixer.Remix(&reused.block, k51);
    ChannelRemixer().Remix(&fresh.block, k51);

    EXPECT_EQ(reused.block.presentMask, k51);
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if (reused.Channel(p) == nullptr) continue;
        for (std::uint32_t j = 0; j < kFrames; ++j) {
            EXPECT_EQ(reused.Channel(p)[j], fresh.Channel(p)[j]) << p;
        }
    }
}

// Checks that the matrix is normalised again when the input layout changes.
TEST(ChannelRemixerTest, ReloadsWhenInputLayoutChanges) {
    ChannelRemixer remixer;
    TestBlock first;
    FillBlock(first, k51, kFrames);
    remixer.Remix(&first.block, kStereo);

    TestBlock second;
    FillBlock(second, k71, kFrames);
    remixer.Remix(&second.block, kStereo);
    ChannelRemixer expected;
    expected.LoadMatrix(kRemixToStereo, k71);
    for (std::uint32_t r = 0; r < kRemixRows; ++r)
        for (std::uint32_t e = 0; e < kRemixRowWidth; ++e)
            EXPECT_EQ(remixer.matrix[r][e], expected.matrix[r][e]);
    // Front left now collects 1 + g (back) + g (center) + g (side).
    EXPECT_EQ(remixer.matrix[1][1], 1.0f / (((1.0f + g) + g) + g));
}

// Checks that a load where no used column collects gain keeps the table unscaled.
TEST(ChannelRemixerTest, LoadWithoutGainKeepsTableUnscaled) {
    for (std::uint32_t inputMask : {0u, 1u << kLowFrequency}) {
        ChannelRemixer remixer;
        remixer.LoadMatrix(kRemixToStereo, inputMask);
        for (std::uint32_t r = 0; r < kRemixRows; ++r)
            for (std::uint32_t e = 0; e < kRemixRowWidth; ++e)
                EXPECT_EQ(remixer.matrix[r][e], kRemixToStereo[r][e]) << inputMask;
    }
}

// The remix exactly as it is defined, one frame at a time: every output of a frame from that
// frame's inputs, out = gain x input + out in row order starting from 0, then the outputs written.
void ApplyMatrixPerFrame(const float (&matrix)[kRemixRows][kRemixRowWidth], PlanarBlock* block) {
    auto channelOf = [block](float maskElement) -> float* {
        const auto mask = static_cast<std::uint32_t>(maskElement);
        if (!std::has_single_bit(mask) || std::countr_zero(mask) >= 18) return nullptr;
        return block->channels[std::countr_zero(mask)];
    };
    std::uint32_t resultMask = 0;
    for (std::uint32_t j = 1; j <= kRemixColumns; ++j)
        resultMask |= static_cast<std::uint32_t>(matrix[0][j]);
    for (std::uint32_t i = 0; i < block->frameCount; ++i) {
        float out[kRemixColumns] = {};
        for (std::uint32_t j = 0; j < kRemixColumns; ++j) {
            if (static_cast<std::uint32_t>(matrix[0][j + 1]) == 0) continue;
            for (std::uint32_t k = 1; k < kRemixRows; ++k) {
                const float* input = channelOf(matrix[k][0]);
                const float gain = matrix[k][j + 1];
                if ((static_cast<std::uint32_t>(matrix[k][0]) & block->presentMask) == 0 ||
                    gain == 0.0f || input == nullptr)
                    continue;
                out[j] = gain * input[i] + out[j];
            }
        }
        for (std::uint32_t j = 0; j < kRemixColumns; ++j)
            if (float* output = channelOf(matrix[0][j + 1]); output != nullptr) output[i] = out[j];
    }
    block->presentMask = resultMask;
}

// Signed samples of several magnitudes per channel and frame; every 13th frame is negative zero
// on every channel, where a sum not started from +0 would keep the sign.
void FillVaried(TestBlock& test, std::uint32_t mask, std::uint32_t frames) {
    test.block.presentMask = mask;
    test.block.frameCount = frames;
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        for (std::uint32_t j = 0; j < kMaxBlockFrames; ++j) {
            const auto step = static_cast<float>(static_cast<int>((s * 37 + j * 11) % 17) - 8);
            const float magnitude = 0.0625f + static_cast<float>(j % 5) * 1.5f;
            test.buffers[s][j] = j % 13 == 0 ? -0.0f : step * magnitude;
        }
    }
}

// Compares bit patterns, so that a sign of zero or a last-place rounding difference shows.
void ExpectSameSamples(const TestBlock& actual, const TestBlock& expected, std::uint32_t frames) {
    EXPECT_EQ(actual.block.presentMask, expected.block.presentMask) << frames;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        for (std::uint32_t j = 0; j < kMaxBlockFrames; ++j)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(actual.buffers[s][j]),
                      std::bit_cast<std::uint32_t>(expected.buffers[s][j]))
                << "slot " << s << " frame " << j << " of " << frames;
}

constexpr std::uint32_t kFrameCounts[] = {0, 1, 3, 5, 7, 127, 129, 1021, 1023, 1024};

struct LayoutCase {
    const float (*table)[kRemixRowWidth];
    std::uint32_t inputMask;
};

class ChannelRemixerExactTest : public ::testing::TestWithParam<LayoutCase> {};

// Checks that the block-wise remix of every instruction set the machine runs gives bit for bit
// what the frame-by-frame definition gives, for every table over several input layouts and frame
// counts that leave partial vectors.
TEST_P(ChannelRemixerExactTest, MatchesFrameByFrameRemix) {
    ChannelRemixer remixer;
    remixer.LoadMatrix(GetParam().table, GetParam().inputMask);
    const test_support::ScopedInstructionSet restore;
    for (std::uint32_t set = 0; set <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++set) {
        ASSERT_TRUE(ForceInstructionSet(static_cast<InstructionSet>(set)));
        SCOPED_TRACE(InstructionSetName(static_cast<InstructionSet>(set)));
        for (std::uint32_t frames : kFrameCounts) {
            TestBlock actual;
            TestBlock expected;
            FillVaried(actual, GetParam().inputMask, frames);
            FillVaried(expected, GetParam().inputMask, frames);
            remixer.ApplyMatrix(&actual.block);
            ApplyMatrixPerFrame(remixer.matrix, &expected.block);
            ExpectSameSamples(actual, expected, frames);
        }
    }
}

// Checks that the columns one remixer keeps across calls are gathered again whenever the block's
// present mask, its channel buffers or the matrix changes: each call gives what the definition
// gives for that call's block and matrix.
TEST(ChannelRemixerTest, KeptColumnsFollowLayoutAndMatrix) {
    struct Step {
        const float (*table)[kRemixRowWidth];
        std::uint32_t mask;
        bool otherBuffers;
    };
    constexpr Step kSteps[] = {
        {kRemixToStereo, 0x63F, false}, {kRemixToStereo, 0x63F, false},  // kept
        {kRemixToStereo, 0x3F, false},                                    // another present mask
        {kRemixToStereo, 0x3F, true},                                     // other buffers
        {kRemixToQuad, 0x3F, true},                                       // another matrix
        {kRemixTo51, 0x63F, false},
    };
    ChannelRemixer remixer;
    auto first = std::make_unique<TestBlock>();
    auto second = std::make_unique<TestBlock>();
    const float(*loaded)[kRemixRowWidth] = nullptr;
    for (const Step& step : kSteps) {
        if (step.table != loaded) remixer.LoadMatrix(step.table, 0x63F);
        loaded = step.table;
        TestBlock& actual = step.otherBuffers ? *second : *first;
        TestBlock expected;
        FillVaried(actual, step.mask, 129);
        FillVaried(expected, step.mask, 129);
        remixer.ApplyMatrix(&actual.block);
        ApplyMatrixPerFrame(remixer.matrix, &expected.block);
        ExpectSameSamples(actual, expected, 129);
    }
}

std::vector<LayoutCase> AllTablesAndLayouts() {
    std::vector<LayoutCase> cases;
    for (const auto* table : {kRemixToStereo, kRemixToQuad, kRemixTo51, kRemixTo71})
        for (std::uint32_t mask : {kStereo, 0x4u, 0x33u, k51, 0x60Fu, k71, k71 | 0x100u})
            cases.push_back({table, mask});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tables, ChannelRemixerExactTest,
                         ::testing::ValuesIn(AllTablesAndLayouts()));

// Checks that a matrix whose later column reads what an earlier column writes still mixes every
// frame from the inputs as they were: swapped and cross-mixed front channels.
TEST(ChannelRemixerTest, ColumnsReadingEarlierOutputsUseTheInputs) {
    struct Gains {
        float leftToLeft, rightToLeft, leftToRight, rightToRight;
    };
    for (const Gains& gains : {Gains{0.0f, 1.0f, 1.0f, 0.0f}, Gains{0.5f, 0.25f, 0.75f, 0.5f}}) {
        ChannelRemixer remixer;
        remixer.LoadMatrix(kRemixToStereo, kStereo);
        for (std::uint32_t k = 1; k < kRemixRows; ++k)
            for (std::uint32_t j = 1; j <= kRemixColumns; ++j) remixer.matrix[k][j] = 0.0f;
        remixer.matrix[1][1] = gains.leftToLeft;
        remixer.matrix[2][1] = gains.rightToLeft;
        remixer.matrix[1][2] = gains.leftToRight;
        remixer.matrix[2][2] = gains.rightToRight;
        for (std::uint32_t frames : kFrameCounts) {
            TestBlock actual;
            TestBlock expected;
            FillVaried(actual, kStereo, frames);
            FillVaried(expected, kStereo, frames);
            remixer.ApplyMatrix(&actual.block);
            ApplyMatrixPerFrame(remixer.matrix, &expected.block);
            ExpectSameSamples(actual, expected, frames);
        }
    }
}

}  // namespace
