// SSE2 pair folds: two frames per group. One vector holds one output pair of both frames,
// [p(j) p'(j) p(j+1) p'(j+1)], built for each tap from a four-float load of each frame and one
// shuffle; the pairs of the two frames are then moved into interleaved order with 64-bit moves
// so that every store is a whole vector.
#include <cstddef>
#include <utility>

#include "lfx/kernels/fold_kernels.h"
#include "lfx/kernels/pair_copy_kernels.h"
#include "platform/simd.h"

namespace {

// Tap t of pair p of two frames: [lane 0, lane 1 of the first frame, lane 0, lane 1 of the second].
template <PairFoldPattern kPattern, std::uint32_t p, std::uint32_t t>
inline Float4 LoadTap(const float* group) {
    constexpr TapLoad kLoad = TapLoadOf(kPattern, p, t);
    const Float4 first = LoadFloat4(group + kLoad.start[0]);
    const Float4 second = LoadFloat4(group + kLoad.start[1]);
    // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
    constexpr int kControl = _MM_SHUFFLE(kLoad.lane[1][1], kLoad.lane[1][0], kLoad.lane[0][1], kLoad.lane[0][0]);
    return _mm_shuffle_ps(first, second, kControl);
}

// Pair p of two frames: sum = gain x tap + sum over its taps in row order from +0, a zero lane
// masked to +0.0.
template <PairFoldPattern kPattern, std::uint32_t p, std::uint32_t... t>
inline Float4 SumPair([[maybe_unused]] const Float4* gains, [[maybe_unused]] const float* group,
                      std::integer_sequence<std::uint32_t, t...>) {
    constexpr std::uint32_t kFirst = FirstTapOf(kPattern, p);
    constexpr OutputPair kPair = kPattern.pairs[p];
    Float4 sum = ZeroFloat4();
    if constexpr (kPattern.copies) {
        static_assert(kPair.tapCount <= 1);
        ((sum = LoadTap<kPattern, p, t>(group)), ...);
    } else {
        ((sum = AddFloat4(MultiplyFloat4(gains[kFirst + t], LoadTap<kPattern, p, t>(group)), sum)), ...);
    }
    if constexpr (kPair.tapCount != 0 && (IsZeroLane(kPair, 0) || IsZeroLane(kPair, 1))) {
        const int live = IsZeroLane(kPair, 0) ? 0 : -1, other = IsZeroLane(kPair, 1) ? 0 : -1;
        sum = _mm_and_ps(sum, _mm_castsi128_ps(_mm_setr_epi32(live, other, live, other)));
    }
    return sum;
}

template <PairFoldPattern kPattern, std::uint32_t... p>
inline void SumPairs(const Float4* gains, const float* group, Float4* sums,
                     std::integer_sequence<std::uint32_t, p...>) {
    ((sums[p] = SumPair<kPattern, p>(gains, group,
                                     std::make_integer_sequence<std::uint32_t, kPattern.pairs[p].tapCount>{})),
     ...);
}

// The pairs of two frames in interleaved order: frame j is pairs 0 to n - 1 of the low halves,
// frame j + 1 those of the high halves.
template <std::uint32_t kPairs>
inline void StoreFrames(float* destination, const Float4 (&s)[kPairs]) {
    if constexpr (kPairs == 1) {
        StoreFloat4(destination, s[0]);
    } else if constexpr (kPairs == 2) {
        StoreFloat4(destination, LowPairs(s[0], s[1]));
        StoreFloat4(destination + 4, HighPairs(s[0], s[1]));
    } else if constexpr (kPairs == 3) {
        StoreFloat4(destination, LowPairs(s[0], s[1]));
        StoreFloat4(destination + 4, LowPairThenHighPair(s[2], s[0]));
        StoreFloat4(destination + 8, HighPairs(s[1], s[2]));
    } else {
        static_assert(kPairs == 4);
        StoreFloat4(destination, LowPairs(s[0], s[1]));
        StoreFloat4(destination + 4, LowPairs(s[2], s[3]));
        StoreFloat4(destination + 8, HighPairs(s[0], s[1]));
        StoreFloat4(destination + 12, HighPairs(s[2], s[3]));
    }
}

// One group of frames: every output pair summed, then stored in interleaved order.
template <PairFoldPattern kPattern>
inline void FoldGroup(const Float4* gains, const float* group, float* out) {
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    Float4 sums[kPairs];
    SumPairs<kPattern>(gains, group, sums, std::make_integer_sequence<std::uint32_t, kPairs>{});
    StoreFrames<kPairs>(out, sums);
}

template <PairFoldPattern kPattern>
void FoldPairs(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    static_assert(LoadsFit(kPattern));
    constexpr std::size_t kInChannels = kPattern.inChannels;
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    constexpr std::uint32_t kTaps = FirstTapOf(kPattern, kPairs);
    Float4 gains[kTaps];
    for (std::uint32_t p = 0; p < kPairs; ++p) {
        const OutputPair& pair = kPattern.pairs[p];
        for (std::uint32_t t = 0; t < pair.tapCount; ++t) {
            const auto [first, second] = GainsOf(plan, pair, p, t);
            gains[FirstTapOf(kPattern, p) + t] = _mm_setr_ps(first, second, first, second);
        }
    }
    // Two groups per step: with one, the loop's own work measured a visible part of a step.
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        FoldGroup<kPattern>(gains, source + kInChannels * j, destination + 2 * kPairs * j);
        FoldGroup<kPattern>(gains, source + kInChannels * (j + 2), destination + 2 * kPairs * (j + 2));
    }
    if (j + 2 <= frames) {
        FoldGroup<kPattern>(gains, source + kInChannels * j, destination + 2 * kPairs * j);
        j += 2;
    }
    for (; j < frames; ++j) FoldFrame<kPattern>(plan, source + kInChannels * j, destination + 2 * kPairs * j);
}

template <PairFoldPattern kPattern>
constexpr DirectKernel KernelOf() {
    if constexpr (CopiesByPieces(kPattern)) {
        return &CopyPairsByPieces<kPattern>;
    } else {
        return &FoldPairs<kPattern>;
    }
}

template <std::size_t... i>
constexpr PairFoldKernels MakeKernels(std::index_sequence<i...>) {
    return {KernelOf<kPairFolds[i]>()...};
}

}  // namespace

const PairFoldKernels kPairFoldKernelsSse2 = MakeKernels(std::make_index_sequence<kPairFoldCount>{});
