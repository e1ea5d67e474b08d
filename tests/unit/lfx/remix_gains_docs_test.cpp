#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "lfx/channel_remixer.h"

namespace {

#ifndef _WIN32
const char* const kPositionNames[] = {"FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR"};

struct NamedLayout {
    const char* name;
    std::uint32_t mask;
};

constexpr NamedLayout kStereo = {"stereo", 0x3};
constexpr NamedLayout kQuad = {"quad", 0x33};
constexpr NamedLayout k51 = {"5.1", 0x3F};
constexpr NamedLayout k71 = {"7.1", 0x63F};

struct RemixPair {
    NamedLayout input;
    NamedLayout output;
};

// Every layout pair the APO accepts in which the output remix runs: the input carries a position
// other than the low frequency that the output lacks.
const RemixPair kPairs[] = {
    {{"3.0", 0x7}, kStereo},      {kQuad, kStereo},          {{"surround", 0x107}, kStereo},
    {{"5.0", 0x37}, kStereo},     {k51, kStereo},            {{"7.0", 0x637}, kStereo},
    {k71, kStereo},               {{"3.0", 0x7}, kQuad},     {{"surround", 0x107}, kQuad},
    {{"5.0", 0x37}, kQuad},       {k51, kQuad},              {{"7.0", 0x637}, kQuad},
    {k71, kQuad},                 {{"surround", 0x107}, k51}, {{"7.0", 0x637}, k51},
    {k71, k51},                   {{"surround", 0x107}, k71},
};

std::string PositionName(float mask) {
    return kPositionNames[std::countr_zero(static_cast<std::uint32_t>(mask))];
}

// One line per output channel: the inputs that reach it with their gains, as the remixer applies
// them after normalising the table against the input's channels.
std::string PairLines(const RemixPair& pair) {
    ChannelRemixer remixer;
    remixer.PrepareMatrix(pair.output.mask, pair.input.mask);
    std::string lines;
    for (std::uint32_t j = 1; j <= kRemixColumns; ++j) {
        if (remixer.matrix[0][j] == 0.0f) continue;
        std::string gains;
        for (std::uint32_t k = 1; k < kRemixRows; ++k) {
            const std::uint32_t row = static_cast<std::uint32_t>(remixer.matrix[k][0]);
            if ((row & pair.input.mask) == 0 || remixer.matrix[k][j] == 0.0f) continue;
            char gain[32];
            std::snprintf(gain, sizeof gain, "%.4f", static_cast<double>(remixer.matrix[k][j]));
            gains += (gains.empty() ? "" : ", ") + PositionName(remixer.matrix[k][0]) + " " + gain;
        }
        lines += std::string("| ") + pair.input.name + " | " + pair.output.name + " | " +
                 PositionName(remixer.matrix[0][j]) + " | " + (gains.empty() ? "silent" : gains) + " |\n";
    }
    return lines;
}

// Checks that the remix gains docs/flows.md shows are the ones the remixer applies.
TEST(RemixGainsDocs, FlowsShowsTheGainsTheRemixerApplies) {
    std::ifstream file(ZAVO_SOURCE_DIR "/docs/flows.md");
    ASSERT_TRUE(file) << "docs/flows.md";
    std::ostringstream text;
    text << file.rdbuf();
    std::string expected;
    for (const RemixPair& pair : kPairs) expected += PairLines(pair);
    EXPECT_NE(std::string::npos, text.str().find(expected)) << "the table's rows:\n" << expected;
}
#else
}  // namespace
#include "tests/support/skipped_in_this_build.h"
namespace {
SKIPPED_IN_THIS_BUILD(TEST, RemixGainsDocs, FlowsShowsTheGainsTheRemixerApplies, "reads the source tree's docs")
#endif

}  // namespace
