// AVX2 pair folds: the SSE2 kernels' lanes twice over, four frames per group, so a sum is one
// output pair of four frames, one 64-bit pair per frame. Each tap is two loads and one in-half
// shuffle with the SSE2 kernel's lanes. With four input channels a 32-byte load holds two whole
// frames, so the frames sit [j, j + 2 | j + 1, j + 3] in the sums; with any other count each load
// is two 16-byte halves, frames [j, j + 1 | j + 2, j + 3]. Moves across the pairs then put the
// frames in interleaved order for whole 32-byte stores. Each kernel clears the upper register
// halves before it returns into SSE code.
#include <cstddef>
#include <utility>

#include "lfx/kernels/fold_kernels.h"
#include "lfx/kernels/pair_copy_kernels_avx2.h"
#include "platform/simd_avx2.h"

namespace {

using Pairs4 = __m256d;  // one 64-bit output pair per element

// Whether the sums hold the frames [j, j + 2 | j + 1, j + 3] (else [j, j + 1 | j + 2, j + 3]):
// what whole-frame loads give, and what two pairs a frame store with two moves instead of four.
// Three pairs a frame keep the frames in order: their stores need them so.
constexpr bool InterleavesFrames(const PairFoldPattern& pattern) {
    return pattern.pairCount == 2 || (pattern.inChannels == 4 && pattern.pairCount != 3);
}

// Where the loads of frames j and j + 1 (part 0) or j + 2 and j + 3 (part 1) of interleaved sums
// start, from each frame's first float: as few windows as hold every tap's lanes, picked from the
// left, each new window starting at the lowest position no window holds yet (or the highest start
// that keeps the last frame within the group), the tap taking the first window that holds it.
constexpr std::int32_t FrameLoadStart(const PairFoldPattern& pattern, const PairTap& tap, std::int32_t part) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    const std::int32_t highest = (part == 0 ? 3 : 1) * channels - 4;
    std::int32_t windows[16] = {};
    std::int32_t count = 0;
    for (std::int32_t position = 0; position < channels; ++position) {
        for (std::uint32_t p = 0; p < pattern.pairCount; ++p) {
            for (std::uint32_t t = 0; t < pattern.pairs[p].tapCount; ++t) {
                const TapSpan span = SpanOf(channels, pattern.pairs[p].taps[t], 0);
                if (span.low != position) continue;
                bool held = false;
                for (std::int32_t w = 0; w < count; ++w) held = held || Holds(windows[w], span);
                if (!held) windows[count++] = position < highest ? position : highest;
            }
        }
    }
    const TapSpan span = SpanOf(channels, tap, 0);
    for (std::int32_t w = 0; w < count; ++w)
        if (Holds(windows[w], span)) return windows[w];
    return -1;
}

// The element of a sum that holds frame f of the group.
constexpr int ElementOfFrame(bool interleaved, int f) {
    constexpr int kInterleaved[] = {0, 2, 1, 3};
    return interleaved ? kInterleaved[f] : f;
}

// Tap t of pair p of four frames.
template <PairFoldPattern kPattern, std::uint32_t p, std::uint32_t t>
ZAVO_TARGET_AVX2 inline Float8 LoadTap(const float* group) {
    constexpr std::size_t kChannels = kPattern.inChannels;
    constexpr PairTap kTap = kPattern.pairs[p].taps[t];
    if constexpr (kChannels == 4 && InterleavesFrames(kPattern)) {
        // Frames j and j + 1 in one load, j + 2 and j + 3 in the next.
        constexpr int kLane0 = LoadedChannel(kTap, 0);
        constexpr int kLane1 = LoadedChannel(kTap, 1);
        // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
        constexpr int kControl = _MM_SHUFFLE(kLane1, kLane0, kLane1, kLane0);
        return _mm256_shuffle_ps(LoadFloat8(group), LoadFloat8(group + 8), kControl);
    } else if constexpr (InterleavesFrames(kPattern)) {
        // Frames j and j + 1 from the same place in each, j + 2 and j + 3 likewise.
        constexpr std::int32_t kFirst = FrameLoadStart(kPattern, kTap, 0);
        constexpr std::int32_t kSecond = FrameLoadStart(kPattern, kTap, 1);
        constexpr int kLane0 = LoadedChannel(kTap, 0);
        constexpr int kLane1 = LoadedChannel(kTap, 1);
        static_assert(kFirst >= 0 && kFirst + 4 <= static_cast<std::int32_t>(3 * kChannels) &&
                      kSecond + static_cast<std::int32_t>(2 * kChannels) >= 0 &&
                      kSecond + 4 <= static_cast<std::int32_t>(kChannels));
        static_assert(kLane0 - kFirst >= 0 && kLane0 - kFirst < 4 && kLane1 - kFirst >= 0 && kLane1 - kFirst < 4 &&
                      kLane0 - kSecond >= 0 && kLane0 - kSecond < 4 && kLane1 - kSecond >= 0 &&
                      kLane1 - kSecond < 4);
        const Float8 first = LoadHalves(group + kFirst, group + kChannels + kFirst);
        const Float8 second = LoadHalves(group + 2 * kChannels + kSecond, group + 3 * kChannels + kSecond);
        // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
        constexpr int kControl = _MM_SHUFFLE(kLane1 - kSecond, kLane0 - kSecond, kLane1 - kFirst, kLane0 - kFirst);
        return _mm256_shuffle_ps(first, second, kControl);
    } else {
        // Frames j and j + 2 from the same place in the first two frames' windows, j + 1 and
        // j + 3 likewise.
        constexpr TapLoad kLoad = TapLoadOf(kPattern, p, t);
        constexpr std::size_t kTwoFrames = 2 * kChannels;
        const Float8 first = LoadHalves(group + kLoad.start[0], group + kTwoFrames + kLoad.start[0]);
        const Float8 second = LoadHalves(group + kLoad.start[1], group + kTwoFrames + kLoad.start[1]);
        // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
        constexpr int kControl = _MM_SHUFFLE(kLoad.lane[1][1], kLoad.lane[1][0], kLoad.lane[0][1], kLoad.lane[0][0]);
        return _mm256_shuffle_ps(first, second, kControl);
    }
}

// Pair p of four frames: sum = gain x tap + sum over its taps in row order from +0, a zero lane
// masked to +0.0.
template <PairFoldPattern kPattern, std::uint32_t p, std::uint32_t... t>
ZAVO_TARGET_AVX2 inline Pairs4 SumPair([[maybe_unused]] const Float8* gains, [[maybe_unused]] const float* group,
                                       std::integer_sequence<std::uint32_t, t...>) {
    constexpr std::uint32_t kFirst = FirstTapOf(kPattern, p);
    constexpr OutputPair kPair = kPattern.pairs[p];
    Float8 sum = ZeroFloat8();
    if constexpr (kPattern.copies) {
        static_assert(kPair.tapCount <= 1);
        ((sum = LoadTap<kPattern, p, t>(group)), ...);
    } else {
        ((sum = AddFloat8(MultiplyFloat8(gains[kFirst + t], LoadTap<kPattern, p, t>(group)), sum)), ...);
    }
    if constexpr (kPair.tapCount != 0 && (IsZeroLane(kPair, 0) || IsZeroLane(kPair, 1))) {
        const int live = IsZeroLane(kPair, 0) ? 0 : -1, other = IsZeroLane(kPair, 1) ? 0 : -1;
        sum = _mm256_and_ps(sum,
                            _mm256_castsi256_ps(_mm256_setr_epi32(live, other, live, other, live, other, live, other)));
    }
    return _mm256_castps_pd(sum);
}

template <PairFoldPattern kPattern, std::uint32_t... p>
ZAVO_TARGET_AVX2 inline void SumPairs(const Float8* gains, const float* group, Pairs4* sums,
                                      std::integer_sequence<std::uint32_t, p...>) {
    ((sums[p] = SumPair<kPattern, p>(gains, group,
                                     std::make_integer_sequence<std::uint32_t, kPattern.pairs[p].tapCount>{})),
     ...);
}

ZAVO_TARGET_AVX2 inline void StorePairs(float* destination, Pairs4 value) {
    StoreFloat8(destination, _mm256_castpd_ps(value));
}

// The pairs of four frames in interleaved order.
template <PairFoldPattern kPattern>
ZAVO_TARGET_AVX2 inline void StoreFrames(float* destination, const Pairs4 (&s)[kPattern.pairCount]) {
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    constexpr bool kInterleaved = InterleavesFrames(kPattern);
    if constexpr (kPairs == 1 && kInterleaved) {
        StorePairs(destination, _mm256_permute4x64_pd(s[0], _MM_SHUFFLE(3, 1, 2, 0)));
    } else if constexpr (kPairs == 1) {
        StorePairs(destination, s[0]);
    } else if constexpr (kPairs == 2 && kInterleaved) {
        StorePairs(destination, _mm256_unpacklo_pd(s[0], s[1]));       // frame j | frame j + 1
        StorePairs(destination + 8, _mm256_unpackhi_pd(s[0], s[1]));   // frame j + 2 | frame j + 3
    } else if constexpr (kPairs == 2) {
        const Pairs4 even = _mm256_unpacklo_pd(s[0], s[1]);  // frame j | frame j + 2
        const Pairs4 odd = _mm256_unpackhi_pd(s[0], s[1]);   // frame j + 1 | frame j + 3
        StorePairs(destination, _mm256_permute2f128_pd(even, odd, 0x20));
        StorePairs(destination + 8, _mm256_permute2f128_pd(even, odd, 0x31));
    } else if constexpr (kPairs == 3) {
        // Four frames of three pairs are three 32-byte pieces, [j.0 j.1 j.2 (j+1).0]
        // [(j+1).1 (j+1).2 (j+2).0 (j+2).1] [(j+2).2 (j+3).0 (j+3).1 (j+3).2]: in-half shuffles
        // of two sums make their 16-byte halves, and one move across halves joins each piece, so
        // every store is a whole vector (stores, not moves, bound these kernels).
        const Pairs4 first = _mm256_unpacklo_pd(s[0], s[1]);          // j.0 j.1 | (j+2).0 (j+2).1
        const Pairs4 second = _mm256_shuffle_pd(s[2], s[0], 0b1010);  // j.2 (j+1).0 | (j+2).2 (j+3).0
        const Pairs4 third = _mm256_unpackhi_pd(s[1], s[2]);          // (j+1).1 (j+1).2 | (j+3).1 (j+3).2
        StorePairs(destination, _mm256_permute2f128_pd(first, second, 0x20));
        StorePairs(destination + 8, _mm256_permute2f128_pd(third, first, 0x30));
        StorePairs(destination + 16, _mm256_permute2f128_pd(second, third, 0x31));
    } else {
        static_assert(kPairs == 4);
        // The low elements of each sum, then the high ones: frames j and j + 2, then j + 1 and
        // j + 3; from interleaved sums j and j + 1, then j + 2 and j + 3.
        const Pairs4 low01 = _mm256_unpacklo_pd(s[0], s[1]), low23 = _mm256_unpacklo_pd(s[2], s[3]);
        const Pairs4 high01 = _mm256_unpackhi_pd(s[0], s[1]), high23 = _mm256_unpackhi_pd(s[2], s[3]);
        const Pairs4 frames[4] = {
            _mm256_permute2f128_pd(low01, low23, 0x20), _mm256_permute2f128_pd(low01, low23, 0x31),
            _mm256_permute2f128_pd(high01, high23, 0x20), _mm256_permute2f128_pd(high01, high23, 0x31)};
        for (int f = 0; f < 4; ++f) StorePairs(destination + 8 * f, frames[ElementOfFrame(!kInterleaved, f)]);
    }
}

// One group of frames: every output pair summed, then stored in interleaved order.
template <PairFoldPattern kPattern>
ZAVO_TARGET_AVX2 inline void FoldGroup(const Float8* gains, const float* group, float* out) {
    constexpr std::uint32_t kPairs = kPattern.pairCount;
    Pairs4 sums[kPairs];
    SumPairs<kPattern>(gains, group, sums, std::make_integer_sequence<std::uint32_t, kPairs>{});
    StoreFrames<kPattern>(out, sums);
}

template <PairFoldPattern kPattern>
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
            const auto [first, second] = GainsOf(plan, pair, p, t);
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

template <PairFoldPattern kPattern>
constexpr DirectKernel KernelOf() {
    if constexpr (CopiesByWidePieces(kPattern)) {
        return &CopyPairsByWidePieces<kPattern>;
    } else if constexpr (CopiesByPieces(kPattern)) {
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

const PairFoldKernels kPairFoldKernelsAvx2 = MakeKernels(std::make_index_sequence<kPairFoldCount>{});
