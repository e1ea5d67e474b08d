// AVX2 pair folds: the SSE2 kernels' lanes twice over, four frames per group. The low half of a
// vector holds frames j and j + 1, the high half frames j + 2 and j + 3, so each tap is two
// two-half loads and one in-half shuffle with the SSE2 kernel's lanes, and a sum is one output
// pair of four frames. A 64-bit transpose across the pairs then gives whole 32-byte stores in
// interleaved order. Each kernel clears the upper register halves before it returns into SSE code.
#include <cstddef>
#include <utility>

#include "lfx/kernels/fold_kernels.h"
#include "platform/simd_avx2.h"

namespace {

using Pairs4 = __m256d;  // one 64-bit output pair per element

// Four floats at low into the low half, four at high into the high half.
ZAVO_TARGET_AVX2 inline Float8 LoadHalves(const float* low, const float* high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// Tap t of pair p of four frames: the SSE2 kernel's lanes for frames j, j + 1 | j + 2, j + 3.
template <const PairFoldPattern& kPattern, std::uint32_t p, std::uint32_t t>
ZAVO_TARGET_AVX2 inline Float8 LoadTap(const float* group) {
    constexpr std::size_t kTwoFrames = 2 * kPattern.inChannels;
    constexpr TapLoad kLoad = TapLoadOf(kPattern, p, t);
    const Float8 first = LoadHalves(group + kLoad.start[0], group + kTwoFrames + kLoad.start[0]);
    const Float8 second = LoadHalves(group + kLoad.start[1], group + kTwoFrames + kLoad.start[1]);
    return _mm256_shuffle_ps(first, second,
                             _MM_SHUFFLE(kLoad.lane[1][1], kLoad.lane[1][0], kLoad.lane[0][1], kLoad.lane[0][0]));
}

// Pair p of four frames: sum = gain x tap + sum over its taps in row order from +0, a zero lane
// masked to +0.0.
template <const PairFoldPattern& kPattern, std::uint32_t p, std::uint32_t... t>
ZAVO_TARGET_AVX2 inline Pairs4 SumPair([[maybe_unused]] const Float8* gains, [[maybe_unused]] const float* group,
                                       std::integer_sequence<std::uint32_t, t...>) {
    constexpr std::uint32_t kFirst = FirstTapOf(kPattern, p);
    constexpr OutputPair kPair = kPattern.pairs[p];
    Float8 sum = ZeroFloat8();
    ((sum = AddFloat8(MultiplyFloat8(gains[kFirst + t], LoadTap<kPattern, p, t>(group)), sum)), ...);
    if constexpr (kPair.tapCount != 0 && (IsZeroLane(kPair, 0) || IsZeroLane(kPair, 1))) {
        const int live = IsZeroLane(kPair, 0) ? 0 : -1, other = IsZeroLane(kPair, 1) ? 0 : -1;
        sum = _mm256_and_ps(sum,
                            _mm256_castsi256_ps(_mm256_setr_epi32(live, other, live, other, live, other, live, other)));
    }
    return _mm256_castps_pd(sum);
}

template <const PairFoldPattern& kPattern, std::uint32_t... p>
ZAVO_TARGET_AVX2 inline void SumPairs(const Float8* gains, const float* group, Pairs4* sums,
                                      std::integer_sequence<std::uint32_t, p...>) {
    ((sums[p] = SumPair<kPattern, p>(gains, group,
                                     std::make_integer_sequence<std::uint32_t, kPattern.pairs[p].tapCount>{})),
     ...);
}

ZAVO_TARGET_AVX2 inline void StorePairs(float* destination, Pairs4 value) {
    StoreFloat8(destination, _mm256_castpd_ps(value));
}

// The pairs of four frames in interleaved order. Element k of s[p] is pair p of frame j + k.
template <std::uint32_t kPairs>
ZAVO_TARGET_AVX2 inline void StoreFrames(float* destination, const Pairs4 (&s)[kPairs]) {
    if constexpr (kPairs == 1) {
        StorePairs(destination, s[0]);
    } else if constexpr (kPairs == 2) {
        const Pairs4 even = _mm256_unpacklo_pd(s[0], s[1]);  // frame j | frame j + 2
        const Pairs4 odd = _mm256_unpackhi_pd(s[0], s[1]);   // frame j + 1 | frame j + 3
        StorePairs(destination, _mm256_permute2f128_pd(even, odd, 0x20));
        StorePairs(destination + 8, _mm256_permute2f128_pd(even, odd, 0x31));
    } else if constexpr (kPairs == 3) {
        // Four frames of three pairs are three vectors: [j.0 j.1 j.2 (j+1).0],
        // [(j+1).1 (j+1).2 (j+2).0 (j+2).1] and [(j+2).2 (j+3).0 (j+3).1 (j+3).2].
        const Pairs4 even = _mm256_unpacklo_pd(s[0], s[1]);  // j.0 j.1 | (j+2).0 (j+2).1
        const Pairs4 odd = _mm256_unpackhi_pd(s[0], s[1]);   // (j+1).0 (j+1).1 | (j+3).0 (j+3).1
        const Pairs4 third = _mm256_unpacklo_pd(s[2], odd);  // j.2 (j+1).0 | (j+2).2 (j+3).0
        const Pairs4 last = _mm256_unpackhi_pd(odd, s[2]);   // (j+1).1 (j+1).2 | (j+3).1 (j+3).2
        StorePairs(destination, _mm256_permute2f128_pd(even, third, 0x20));
        StorePairs(destination + 8, _mm256_permute2f128_pd(last, even, 0x30));
        StorePairs(destination + 16, _mm256_permute2f128_pd(third, last, 0x31));
    } else {
        static_assert(kPairs == 4);
        const Pairs4 even01 = _mm256_unpacklo_pd(s[0], s[1]), even23 = _mm256_unpacklo_pd(s[2], s[3]);
        const Pairs4 odd01 = _mm256_unpackhi_pd(s[0], s[1]), odd23 = _mm256_unpackhi_pd(s[2], s[3]);
        StorePairs(destination, _mm256_permute2f128_pd(even01, even23, 0x20));
        StorePairs(destination + 8, _mm256_permute2f128_pd(odd01, odd23, 0x20));
        StorePairs(destination + 16, _mm256_permute2f128_pd(even01, even23, 0x31));
        StorePairs(destination + 24, _mm256_permute2f128_pd(odd01, odd23, 0x31));
    }
}

// One group of frames: every output pair summed, then stored in interleaved order.
template <const PairFoldPattern& kPattern>
ZAVO_TARGET_AVX2 inline void FoldGroup(const Float8* gains, const float* group, float* out) {
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    Pairs4 sums[kPairs];
    SumPairs<kPattern>(gains, group, sums, std::make_integer_sequence<std::uint32_t, kPairs>{});
    StoreFrames<kPairs>(out, sums);
}

template <const PairFoldPattern& kPattern>
ZAVO_TARGET_AVX2 void FoldPairs(const DirectPlan& plan, const float* source, float* destination,
                                std::size_t frames) {
    static_assert(LoadsFit(kPattern));
    constexpr std::size_t kInChannels = kPattern.inChannels;
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    constexpr std::uint32_t kTaps = FirstTapOf(kPattern, kPairs);
    Float8 gains[kTaps];
    for (std::uint32_t p = 0; p < kPairs; ++p) {
        const OutputPair& pair = kPattern.pairs[p];
        for (std::uint32_t t = 0; t < pair.tapCount; ++t) {
            const float first = IsZeroLane(pair, 0) ? 0.0f : plan.outputs[2 * p].taps[t].gain;
            const float second = IsZeroLane(pair, 1) ? 0.0f : plan.outputs[2 * p + 1].taps[t].gain;
            gains[FirstTapOf(kPattern, p) + t] =
                _mm256_setr_ps(first, second, first, second, first, second, first, second);
        }
    }
    // Two groups per step: with one, the loop's own work measured a visible part of a step.
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        FoldGroup<kPattern>(gains, source + kInChannels * j, destination + 2 * kPairs * j);
        FoldGroup<kPattern>(gains, source + kInChannels * (j + 4), destination + 2 * kPairs * (j + 4));
    }
    if (j + 4 <= frames) {
        FoldGroup<kPattern>(gains, source + kInChannels * j, destination + 2 * kPairs * j);
        j += 4;
    }
    EndFloat8Code();
    for (; j < frames; ++j) FoldFrame<kPattern>(plan, source + kInChannels * j, destination + 2 * kPairs * j);
}

template <std::size_t... i>
constexpr PairFoldKernels MakeKernels(std::index_sequence<i...>) {
    return {&FoldPairs<kPairFolds[i]>...};
}

}  // namespace

const PairFoldKernels kPairFoldKernelsAvx2 = MakeKernels(std::make_index_sequence<kPairFoldCount>{});
