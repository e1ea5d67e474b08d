// Fused fold-downs for the direct path: interleaved frames of one layout read, mixed with the
// loaded matrix's gains in the remixer's order, stored interleaved. Every output layout the
// remixers make is pairs of adjacent interleaved channels (FL+FR, FC+LFE, BL+BR, SL+SR), and every
// column pair of their tables either has the same number of taps in both lanes, with the same
// channel in both for a centre (FC, BC), or has one lane that nothing reaches. So one pattern per
// layout pair says what each output pair sums, and one kernel template per instruction set runs
// every pattern: a pair's two lanes of two frames share one vector, each tap one multiply and one
// add. The same kernels place the channels of 3.0, 5.0 and 7.0 beside zeros in the wider layouts
// (no remix: each live lane copies its input). The direct path uses a pattern only when the plan's
// steps are exactly the pattern's.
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
// 2p and 2p + 1 are pair p). A pair that places channels beside zeros without a remix copies: each
// live lane is its one tap's input, bit for bit, with no arithmetic.
struct PairFoldPattern {
    std::uint32_t inChannels;
    std::uint32_t pairCount;
    OutputPair pairs[4];
    bool copies = false;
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
    // 3.0 -> quad: nothing reaches BL and BR
    {3, 2, {{2, {{0, 1}, {2, 2}}}, {0, {}}}},
    // 5.0 -> quad
    {5, 2, {{2, {{0, 1}, {2, 2}}}, {1, {{3, 4}}}}},
    // 7.0 -> quad
    {7, 2, {{3, {{0, 1}, {2, 2}, {5, 6}}}, {2, {{3, 4}, {5, 6}}}}},
    // 7.0 -> 5.1: nothing reaches LFE
    {7, 3, {{2, {{0, 1}, {5, 6}}}, {1, {{2, kNoInput}}}, {2, {{3, 4}, {5, 6}}}}},
    // Without a remix: 2.1 FL FR LFE -> stereo (the low frequency is dropped), 3.0 -> 5.1 and 7.1,
    // 5.0 -> 5.1 and 7.1, 7.0 -> 7.1.
    {3, 1, {{1, {{0, 1}}}}, true},
    {3, 3, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {0, {}}}, true},
    {3, 4, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {0, {}}, {0, {}}}, true},
    {5, 3, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {1, {{3, 4}}}}, true},
    {5, 4, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {1, {{3, 4}}}, {0, {}}}, true},
    {7, 4, {{1, {{0, 1}}}, {1, {{2, kNoInput}}}, {1, {{3, 4}}}, {1, {{5, 6}}}}, true},
};
inline constexpr std::size_t kPairFoldCount = std::size(kPairFolds);

// Whether lane of pair is written +0.0 whatever the input.
constexpr bool IsZeroLane(const OutputPair& pair, std::uint32_t lane) {
    return pair.tapCount == 0 || pair.taps[0].lane[lane] < 0;
}

// The input channel a vector kernel loads for lane of a tap: a zero lane needs nothing, so it
// takes the other lane's channel (and is masked to +0.0 after the sum).
constexpr std::int32_t LoadedChannel(const PairTap& tap, std::uint32_t lane) {
    return tap.lane[lane] < 0 ? tap.lane[1 - lane] : tap.lane[lane];
}

// The gains of tap t of pair p for the pair's two lanes; 0 for a zero lane.
struct LaneGains {
    float first;
    float second;
};

inline LaneGains GainsOf(const DirectPlan& plan, const OutputPair& pair, std::uint32_t p, std::uint32_t t) {
    return {IsZeroLane(pair, 0) ? 0.0f : plan.outputs[2 * p].taps[t].gain,
            IsZeroLane(pair, 1) ? 0.0f : plan.outputs[2 * p + 1].taps[t].gain};
}

// One frame of a fold, the plain way and in the same order: the tails of the vector kernels.
template <PairFoldPattern kPattern>
inline void FoldFrame(const DirectPlan& plan, const float* in, float* out) {
    for (std::uint32_t p = 0; p < kPattern.pairCount; ++p) {
        const OutputPair& pair = kPattern.pairs[p];
        for (std::uint32_t lane = 0; lane < 2; ++lane) {
            float sum = 0.0f;
            if (IsZeroLane(pair, lane)) {
            } else if (kPattern.copies) {
                sum = in[pair.taps[0].lane[lane]];
            } else {
                const DirectOutput& output = plan.outputs[2 * p + lane];
                for (std::uint32_t t = 0; t < pair.tapCount; ++t)
                    sum = output.taps[t].gain * in[pair.taps[t].lane[lane]] + sum;
            }
            out[2 * p + lane] = sum;
        }
    }
}

// What the vector kernels load: four-float windows at offsets from the first float of a group's
// first two frames (the AVX2 kernels load each window again two frames on, for the high halves).
// Every window lies within those two frames, so no load leaves the group, and the windows are as
// few as hold every tap: each tap needs both lanes of the first frame in one window and both
// lanes of the second frame in one window. Picked from the left, each new window starting at the
// lowest position no window holds yet, like the hand-written kernels' contiguous loads.
struct FoldLoads {
    std::int32_t count;
    std::int32_t start[16];
};

// The positions a tap needs in one window for the frame of parity 0 or 1: [low, high], relative
// to the group's first float. A zero lane needs nothing, so the other lane's channel stands in.
struct TapSpan {
    std::int32_t low;
    std::int32_t high;
};

constexpr TapSpan SpanOf(std::int32_t channels, const PairTap& tap, std::int32_t parity) {
    const std::int32_t a = LoadedChannel(tap, 0);
    const std::int32_t b = LoadedChannel(tap, 1);
    return {parity * channels + (a < b ? a : b), parity * channels + (a < b ? b : a)};
}

constexpr bool Holds(std::int32_t start, TapSpan span) { return start <= span.low && span.high < start + 4; }

constexpr FoldLoads LoadsOf(const PairFoldPattern& pattern) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    const std::int32_t highest = 2 * channels - 4;
    TapSpan spans[32] = {};
    std::int32_t spanCount = 0;
    for (std::uint32_t p = 0; p < pattern.pairCount; ++p)
        for (std::uint32_t t = 0; t < pattern.pairs[p].tapCount; ++t)
            for (std::int32_t parity = 0; parity < 2; ++parity)
                spans[spanCount++] = SpanOf(channels, pattern.pairs[p].taps[t], parity);
    FoldLoads loads = {};
    for (std::int32_t position = 0; position < 2 * channels; ++position) {
        for (std::int32_t i = 0; i < spanCount; ++i) {
            if (spans[i].low != position) continue;
            bool held = false;
            for (std::int32_t w = 0; w < loads.count; ++w) held = held || Holds(loads.start[w], spans[i]);
            if (!held) loads.start[loads.count++] = position < highest ? position : highest;
        }
    }
    return loads;
}

// Where tap t of pair p comes from: for each frame of the pair of frames, the window's start and
// the window lanes of the two output lanes.
struct TapLoad {
    std::int32_t start[2];
    std::int32_t lane[2][2];
};

constexpr TapLoad TapLoadOf(const PairFoldPattern& pattern, std::uint32_t p, std::uint32_t t) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    const FoldLoads loads = LoadsOf(pattern);
    const PairTap& tap = pattern.pairs[p].taps[t];
    TapLoad load = {{-1, -1}, {{-1, -1}, {-1, -1}}};
    for (std::int32_t parity = 0; parity < 2; ++parity) {
        const TapSpan span = SpanOf(channels, tap, parity);
        for (std::int32_t w = loads.count - 1; w >= 0; --w)
            if (Holds(loads.start[w], span)) load.start[parity] = loads.start[w];
        for (std::uint32_t lane = 0; lane < 2; ++lane) {
            const std::int32_t channel = LoadedChannel(tap, lane);
            load.lane[parity][lane] = parity * channels + channel - load.start[parity];
        }
    }
    return load;
}

// Whether every window lies within a group's first two frames and holds the lanes taken from
// it: checked at compile time for every pattern.
constexpr bool LoadsFit(const PairFoldPattern& pattern) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    for (std::uint32_t p = 0; p < pattern.pairCount; ++p) {
        for (std::uint32_t t = 0; t < pattern.pairs[p].tapCount; ++t) {
            if (pattern.pairs[p].taps[t].lane[0] < 0 && pattern.pairs[p].taps[t].lane[1] < 0) return false;
            const TapLoad load = TapLoadOf(pattern, p, t);
            for (std::int32_t parity = 0; parity < 2; ++parity) {
                if (load.start[parity] < 0 || load.start[parity] + 4 > 2 * channels) return false;
                for (std::int32_t lane : load.lane[parity])
                    if (lane < 0 || lane > 3) return false;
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
