// Fused fold-downs for the direct path: interleaved frames of one layout read, mixed with the
// loaded matrix's gains in the remixer's order, stored interleaved. Every output layout the
// remixers make is pairs of adjacent interleaved channels (FL+FR, FC+LFE, BL+BR, SL+SR), and every
// column pair of their tables either has the same number of taps in both lanes, with the same
// channel in both for a centre (FC, BC), or has one lane that nothing reaches. So one pattern per
// layout pair says what each output pair sums, and one kernel template per instruction set runs
// every pattern: a pair's two lanes of two frames share one vector, each tap one multiply and one
// add. The direct path uses a pattern only when the plan's steps are exactly the pattern's.
//
// Why the vector sums are the plain loop's bit for bit: every live lane computes sum = gain x
// input + sum over the same taps in the same order from +0, each operation rounded once under
// the same MXCSR mode, as the reference does. A sum that starts at +0 and adds g x x at every
// step is never -0 except through flush-to-zero, which both paths share. A lane that nothing
// reaches is written +0.0 (what kZero and a column without taps write) by masking its bits to
// zero; masking is used only for such lanes, never to skip a tap of a lane that has taps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "lfx/direct_plan.h"

// One tap of an output pair: the interleaved input channel of each lane, -1 for a lane that no
// input reaches.
struct PairTap {
    std::int32_t lane[2];
};

// An output pair's taps in row order: both lanes live with tapCount taps each, one lane -1 in every
// tap, or no taps at all (both lanes +0.0).
struct OutputPair {
    std::uint32_t tapCount;
    PairTap taps[4];
};

// A layout pair: the input stride and the output pairs in interleaved order (output channels
// 2p and 2p + 1 are pair p).
struct PairFoldPattern {
    std::uint32_t inChannels;
    std::uint32_t pairCount;
    OutputPair pairs[4];
};

inline constexpr std::int32_t kNoInput = -1;

// The patterns of every layout pair the remixers fold. Interleaved channels follow the mask's bit
// order: FL FR FC LFE BL BR BC SL SR, those present.
inline constexpr PairFoldPattern kPairFolds[] = {
    // quad FL FR BL BR -> stereo
    {4, 1, {{2, {{0, 1}, {2, 3}}}}},
    // surround FL FR FC BC -> stereo
    {4, 1, {{3, {{0, 1}, {2, 2}, {3, 3}}}}},
    // 5.1 FL FR FC LFE BL BR -> stereo
    {6, 1, {{3, {{0, 1}, {4, 5}, {2, 2}}}}},
    // 7.1 FL FR FC LFE BL BR SL SR -> stereo
    {8, 1, {{4, {{0, 1}, {4, 5}, {2, 2}, {6, 7}}}}},
    // 3.0 FL FR FC -> stereo
    {3, 1, {{2, {{0, 1}, {2, 2}}}}},
    // 5.0 FL FR FC BL BR -> stereo
    {5, 1, {{3, {{0, 1}, {3, 4}, {2, 2}}}}},
    // 7.0 FL FR FC BL BR SL SR -> stereo
    {7, 1, {{4, {{0, 1}, {3, 4}, {2, 2}, {5, 6}}}}},
    // 5.1 -> quad FL FR BL BR
    {6, 2, {{2, {{0, 1}, {2, 2}}}, {1, {{4, 5}}}}},
    // surround -> quad
    {4, 2, {{2, {{0, 1}, {2, 2}}}, {1, {{3, 3}}}}},
    // 7.1 -> quad
    {8, 2, {{3, {{0, 1}, {2, 2}, {6, 7}}}, {2, {{4, 5}, {6, 7}}}}},
    // surround -> 5.1 FL FR FC LFE BL BR: nothing reaches LFE
    {4, 3, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {1, {{3, 3}}}}},
    // 7.1 -> 5.1
    {8, 3, {{2, {{0, 1}, {6, 7}}}, {1, {{2, 3}}}, {2, {{4, 5}, {6, 7}}}}},
    // surround -> 7.1 FL FR FC LFE BL BR SL SR: nothing reaches LFE, SL and SR
    {4, 4, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {1, {{3, 3}}}, {0, {}}}},
};
inline constexpr std::size_t kPairFoldCount = std::size(kPairFolds);

// Whether lane of pair is written +0.0 whatever the input.
constexpr bool IsZeroLane(const OutputPair& pair, std::uint32_t lane) {
    return pair.tapCount == 0 || pair.taps[0].lane[lane] < 0;
}

// One frame of a fold, the plain way and in the same order: the tails of the vector kernels.
template <const PairFoldPattern& kPattern>
inline void FoldFrame(const DirectPlan& plan, const float* in, float* out) {
    for (std::uint32_t p = 0; p < kPattern.pairCount; ++p) {
        const OutputPair& pair = kPattern.pairs[p];
        for (std::uint32_t lane = 0; lane < 2; ++lane) {
            float sum = 0.0f;
            if (!IsZeroLane(pair, lane)) {
                const DirectOutput& output = plan.outputs[2 * p + lane];
                for (std::uint32_t t = 0; t < pair.tapCount; ++t)
                    sum = output.taps[t].gain * in[pair.taps[t].lane[lane]] + sum;
            }
            out[2 * p + lane] = sum;
        }
    }
}

// Where a vector kernel loads the four floats of one tap for the frames of one parity in a group
// of frames (0: frames 0 and 2, 1: frames 1 and 3), as an offset from each frame's first float:
// the aligned four that hold both lanes (so taps share loads), else the lowest start that holds
// them; never so high that the group's last frame of that parity reads past the group, never
// below the group's first float.
constexpr std::int32_t TapLoadStart(std::int32_t channels, const PairTap& tap, std::int32_t parity) {
    const std::int32_t a = tap.lane[0] < 0 ? tap.lane[1] : tap.lane[0];
    const std::int32_t b = tap.lane[1] < 0 ? tap.lane[0] : tap.lane[1];
    const std::int32_t low = a < b ? a : b;
    const std::int32_t high = a < b ? b : a;
    const std::int32_t highest = (2 - parity) * channels - 4;
    const std::int32_t aligned = low / 4 * 4;
    if (aligned + 3 >= high && aligned <= highest) return aligned;
    return low < highest ? low : highest;
}

// The lane of the loaded four that holds lane's input channel (the other lane's for a zero lane).
constexpr std::int32_t TapLoadLane(std::int32_t channels, const PairTap& tap, std::int32_t parity,
                                   std::uint32_t lane) {
    const std::int32_t channel = tap.lane[lane] < 0 ? tap.lane[1 - lane] : tap.lane[lane];
    return channel - TapLoadStart(channels, tap, parity);
}

// Whether every load of a pattern stays within the group of frames and every lane is found in its
// load: checked at compile time for every pattern.
constexpr bool LoadsFit(const PairFoldPattern& pattern) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    for (std::uint32_t p = 0; p < pattern.pairCount; ++p) {
        for (std::uint32_t t = 0; t < pattern.pairs[p].tapCount; ++t) {
            const PairTap& tap = pattern.pairs[p].taps[t];
            if (tap.lane[0] < 0 && tap.lane[1] < 0) return false;
            for (std::int32_t parity = 0; parity < 2; ++parity) {
                const std::int32_t start = TapLoadStart(channels, tap, parity);
                if (parity * channels + start < 0 || start + 4 > (2 - parity) * channels) return false;
                for (std::uint32_t lane = 0; lane < 2; ++lane) {
                    const std::int32_t at = TapLoadLane(channels, tap, parity, lane);
                    if (at < 0 || at > 3) return false;
                }
            }
        }
    }
    return true;
}

// The index of a pair's first tap among all the pattern's taps, in pair order; with pair equal to
// pairCount, the number of taps.
constexpr std::uint32_t FirstTapOf(const PairFoldPattern& pattern, std::uint32_t pair) {
    std::uint32_t first = 0;
    for (std::uint32_t p = 0; p < pair; ++p) first += pattern.pairs[p].tapCount;
    return first;
}

// The kernels of kPairFolds, in its order, for each instruction set.
using PairFoldKernels = std::array<DirectKernel, kPairFoldCount>;
extern const PairFoldKernels kPairFoldKernelsSse2;
extern const PairFoldKernels kPairFoldKernelsAvx2;
