/*
 * Parameterized checks of how a channel mask is defaulted and then turned into a channel-to-slot
 * map. Both suites build their input with the same format helper, so cases differ only in channel
 * count and mask. The two functions are tested apart: the map cases pass their mask straight to
 * the map builder, so a zero mask reaches it without being defaulted first.
 */
#include "lfx/channel_map.h"

#include <gtest/gtest.h>

#include <array>

namespace {

UNCOMPRESSEDAUDIOFORMAT Format(std::uint32_t channels, std::uint32_t mask) {
    UNCOMPRESSEDAUDIOFORMAT format = {};
    format.dwSamplesPerFrame = channels;
    format.dwBytesPerSampleContainer = 4;
    format.dwValidBitsPerSample = 32;
    format.fFramesPerSecond = 48000.0f;
    format.dwChannelMask = mask;
    return format;
}

struct DefaultMaskCase {
    std::uint32_t channels;
    std::uint32_t mask;
    std::uint32_t expected;
};

class DefaultChannelMaskTest : public ::testing::TestWithParam<DefaultMaskCase> {};

// Checks that a zero mask is filled from the channel count and a nonzero mask is kept.
TEST_P(DefaultChannelMaskTest, FillsZeroMaskFromChannelCount) {
    UNCOMPRESSEDAUDIOFORMAT format = Format(GetParam().channels, GetParam().mask);
    ApplyDefaultChannelMask(&format);
    EXPECT_EQ(format.dwChannelMask, GetParam().expected);
    // Filling the mask must leave the channel count as it was, even for counts that get no
    // default.
    EXPECT_EQ(format.dwSamplesPerFrame, GetParam().channels);
}

// Counts 5 and 7 get the masks of 6 and 8, while 0, 3, 4 and 9 stay at zero. A nonzero mask is
// kept even when its bits don't match the count, as with mask 4 for two channels.
INSTANTIATE_TEST_SUITE_P(Counts, DefaultChannelMaskTest,
                         ::testing::Values(DefaultMaskCase{1, 0, 4}, DefaultMaskCase{2, 0, 3},
                                           DefaultMaskCase{3, 0, 0}, DefaultMaskCase{4, 0, 0},
                                           DefaultMaskCase{5, 0, 63}, DefaultMaskCase{6, 0, 63},
                                           DefaultMaskCase{7, 0, 1599}, DefaultMaskCase{8, 0, 1599},
                                           DefaultMaskCase{9, 0, 0}, DefaultMaskCase{0, 0, 0},
                                           DefaultMaskCase{2, 4, 4},
                                           DefaultMaskCase{6, 1551, 1551}));

struct MapCase {
    std::uint32_t channels;
    std::uint32_t mask;
    // Indexed by channel; the value is the slot it feeds, or -1 for none.
    std::array<std::int32_t, kSlotCount> expected;
};

class BuildChannelMapTest : public ::testing::TestWithParam<MapCase> {};

// Checks that channels take the set bits of the mask in order and sides fill missing backs.
TEST_P(BuildChannelMapTest, MapsChannelsToSlots) {
    ChannelMap map;
    // 42 is no expected value, so an entry the builder leaves unwritten fails, including those
    // past the channel count.
    for (auto& entry : map.slot) entry = 42;
    BuildChannelMap(Format(GetParam().channels, GetParam().mask), &map);
    for (std::uint32_t c = 0; c < kSlotCount; ++c)
        EXPECT_EQ(map.slot[c], GetParam().expected[c]) << "channel " << c;
}

// Mask 1551 has bits 0 to 3, 9 and 10, so with no back bits the sides land in slots 4 and 5; 1591
// has both pairs, so the sides go to 6 and 7. Bits 6 and 7 use up a channel but give -1, as 255
// shows.
INSTANTIATE_TEST_SUITE_P(Layouts, BuildChannelMapTest,
                         ::testing::Values(MapCase{2, 3, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
                                           MapCase{5, 63, {0, 1, 2, 3, 4, -1, -1, -1, -1}},
                                           MapCase{8, 1599, {0, 1, 2, 3, 4, 5, 6, 7, -1}},
                                           MapCase{4, 263, {0, 1, 2, 8, -1, -1, -1, -1, -1}},
                                           MapCase{6, 1551, {0, 1, 2, 3, 4, 5, -1, -1, -1}},
                                           MapCase{5, 0x607, {0, 1, 2, 4, 5, -1, -1, -1, -1}},
                                           MapCase{7, 1591, {0, 1, 2, 4, 5, 6, 7, -1, -1}},
                                           MapCase{8, 255, {0, 1, 2, 3, 4, 5, -1, -1, -1}},
                                           MapCase{3, 3, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
                                           MapCase{12, 0x3FFFF, {0, 1, 2, 3, 4, 5, -1, -1, 8}},
                                           MapCase{2, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1}}));

}  // namespace
