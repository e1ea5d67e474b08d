// AVX2 fold-downs: the SSE2 kernels' lanes twice over. The low half of a vector holds frames j and
// j + 1, the high half frames j + 2 and j + 3, so every shuffle stays within its half and the
// sums [L R L' R' | L'' R'' L''' R'''] are four consecutive output frames. Each kernel clears the
// upper register halves before it returns into SSE code.
#include <cstddef>
#include <utility>

#include "lfx/kernels/fold_kernels.h"
#include "platform/simd_avx2.h"

namespace {

// [a_i a_j b_k b_l] in each half.
template <int i, int j, int k, int l>
ZAVO_TARGET_AVX2 inline Float8 Pick(Float8 a, Float8 b) {
    return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(l, k, j, i));
}

// Four floats at low into the low half, four at high into the high half.
ZAVO_TARGET_AVX2 inline Float8 LoadHalves(const float* low, const float* high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

// Tap vectors of four frames, in the pattern's tap order; see the SSE2 kernels.
// FL+FR+BL+BR: front pairs, back pairs.
struct QuadPairs {
    static constexpr const StereoFoldPattern& kPattern = kQuadToStereo;
    ZAVO_TARGET_AVX2 static void Load(const float* s, Float8 (&taps)[2]) {
        const Float8 a = LoadHalves(s, s + 8), b = LoadHalves(s + 4, s + 12);
        taps[0] = Pick<0, 1, 0, 1>(a, b);
        taps[1] = Pick<2, 3, 2, 3>(a, b);
    }
};

// FL+FR+FC+BC: front pairs, center twice, back center twice.
struct SurroundPairs {
    static constexpr const StereoFoldPattern& kPattern = kSurroundToStereo;
    ZAVO_TARGET_AVX2 static void Load(const float* s, Float8 (&taps)[3]) {
        const Float8 a = LoadHalves(s, s + 8), b = LoadHalves(s + 4, s + 12);
        taps[0] = Pick<0, 1, 0, 1>(a, b);
        taps[1] = Pick<2, 2, 2, 2>(a, b);
        taps[2] = Pick<3, 3, 3, 3>(a, b);
    }
};

// FL+FR+FC+LFE+BL+BR: front pairs, back pairs, center twice.
struct FiveOnePairs {
    static constexpr const StereoFoldPattern& kPattern = kFiveOneToStereo;
    ZAVO_TARGET_AVX2 static void Load(const float* s, Float8 (&taps)[3]) {
        const Float8 a = LoadHalves(s, s + 12), b = LoadHalves(s + 4, s + 16), c = LoadHalves(s + 8, s + 20);
        taps[0] = Pick<0, 1, 2, 3>(a, b);
        taps[1] = Pick<0, 1, 2, 3>(b, c);
        taps[2] = Pick<2, 2, 0, 0>(a, c);
    }
};

// FL+FR+FC+LFE+BL+BR+SL+SR: front pairs, back pairs, center twice, side pairs.
struct SevenOnePairs {
    static constexpr const StereoFoldPattern& kPattern = kSevenOneToStereo;
    ZAVO_TARGET_AVX2 static void Load(const float* s, Float8 (&taps)[4]) {
        const Float8 a = LoadHalves(s, s + 16), b = LoadHalves(s + 4, s + 20);
        const Float8 c = LoadHalves(s + 8, s + 24), d = LoadHalves(s + 12, s + 28);
        taps[0] = Pick<0, 1, 0, 1>(a, c);
        taps[1] = Pick<0, 1, 0, 1>(b, d);
        taps[2] = Pick<2, 2, 2, 2>(a, c);
        taps[3] = Pick<2, 3, 2, 3>(b, d);
    }
};

// sum = gain x taps + sum over the taps in row order, from 0; spelled out so the taps and gains
// stay in registers.
template <std::size_t... t>
ZAVO_TARGET_AVX2 inline Float8 SumTaps(const Float8* gains, const Float8* taps, std::index_sequence<t...>) {
    Float8 sum = _mm256_setzero_ps();
    ((sum = AddFloat8(MultiplyFloat8(gains[t], taps[t]), sum)), ...);
    return sum;
}

template <class Pairs>
ZAVO_TARGET_AVX2 void FoldToStereo(const DirectPlan& plan, const float* source, float* destination,
                                   std::size_t frames) {
    constexpr std::size_t kChannels = Pairs::kPattern.inChannels;
    constexpr std::size_t kTaps = Pairs::kPattern.tapCount;
    Float8 gains[kTaps];
    for (std::size_t t = 0; t < kTaps; ++t) {
        const float left = plan.outputs[0].taps[t].gain, right = plan.outputs[1].taps[t].gain;
        gains[t] = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    }
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        Float8 taps[kTaps];
        Pairs::Load(source + kChannels * j, taps);
        const Float8 sum = SumTaps(gains, taps, std::make_index_sequence<kTaps>{});
        StoreFloat8(destination + 2 * j, sum);
    }
    EndFloat8Code();
    for (; j < frames; ++j) FoldFrameToStereo<Pairs::kPattern>(plan, source + kChannels * j, destination + 2 * j);
}

}  // namespace

void FoldQuadToStereoAvx2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<QuadPairs>(p, s, d, n);
}
void FoldSurroundToStereoAvx2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<SurroundPairs>(p, s, d, n);
}
void FoldFiveOneToStereoAvx2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<FiveOnePairs>(p, s, d, n);
}
void FoldSevenOneToStereoAvx2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<SevenOnePairs>(p, s, d, n);
}
