// AVX2 expansions: the input's pairs or frames moved into place with 64-bit permutes and blends
// against zero, one 32-byte store per output vector, the plain reference loop for the frames left
// over. Pure moves and zeros, so the bits are those of the planar path's copies. Every kernel
// clears the upper register halves before it returns into SSE code. 5.1 into 7.1 is a pair copy
// in 32-byte pieces (pair_copy_kernels_avx2.h): a frame per piece, with half the SSE2 kernel's
// stores.
#include "lfx/kernels/expand_kernels.h"

#include "lfx/kernels/pair_copy_kernels_avx2.h"
#include "platform/simd_avx2.h"

namespace {

using Pairs4 = __m256d;  // four frames of FL+FR as four 64-bit pairs, q0 to q3

ZAVO_TARGET_AVX2 inline Pairs4 LoadPairs(const float* source) { return _mm256_castps_pd(LoadFloat8(source)); }
ZAVO_TARGET_AVX2 inline void StorePairs(float* destination, Pairs4 value) {
    StoreFloat8(destination, _mm256_castpd_ps(value));
}

// Pair q of every quarter, kept where mask has a bit, zero elsewhere.
template <int q, int mask>
ZAVO_TARGET_AVX2 inline Pairs4 PairWhere(Pairs4 pairs) {
    return _mm256_blend_pd(_mm256_setzero_pd(), _mm256_permute4x64_pd(pairs, _MM_SHUFFLE(q, q, q, q)), mask);
}

// An expansion as a pair copy: output pair q copies the input channels of its two outputs, or
// writes +0.0 where neither has one.
constexpr PairFoldPattern PairCopyOf(const ExpansionPattern& expansion) {
    PairFoldPattern pattern = {expansion.inChannels, expansion.outChannels / 2, {}, true};
    for (std::uint32_t q = 0; q < pattern.pairCount; ++q) {
        const std::int32_t first = expansion.source[2 * q], second = expansion.source[2 * q + 1];
        pattern.pairs[q].tapCount = first < 0 && second < 0 ? 0 : 1;
        pattern.pairs[q].taps[0] = {{first, second}};
    }
    return pattern;
}

}  // namespace

// FL+FR -> FL+FR+BL+BR: four frames are [q0 0 q1 0] [q2 0 q3 0].
ZAVO_TARGET_AVX2 void ExpandStereoToQuadAvx2(const DirectPlan& plan, const float* source, float* destination,
                                             std::size_t frames) {
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const Pairs4 v = LoadPairs(source + 2 * j);
        const Pairs4 even = _mm256_unpacklo_pd(v, _mm256_setzero_pd());  // q0 0 | q2 0
        const Pairs4 odd = _mm256_unpackhi_pd(v, _mm256_setzero_pd());   // q1 0 | q3 0
        StorePairs(destination + 4 * j, _mm256_permute2f128_pd(even, odd, 0x20));
        StorePairs(destination + 4 * j + 8, _mm256_permute2f128_pd(even, odd, 0x31));
    }
    EndFloat8Code();
    RunDirectPlanReference(plan, source + 2 * j, destination + 4 * j, frames - j);
}

// FL+FR -> FL+FR+FC+LFE+BL+BR: four frames are [q0 0 0 q1] [0 0 q2 0] [0 q3 0 0].
ZAVO_TARGET_AVX2 void ExpandStereoToFiveOneAvx2(const DirectPlan& plan, const float* source, float* destination,
                                                std::size_t frames) {
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const Pairs4 v = LoadPairs(source + 2 * j);
        float* d = destination + 6 * j;
        // The blend is a macro in unoptimised builds: the operands go in as named values.
        const Pairs4 first = PairWhere<0, 0b0001>(v);
        const Pairs4 last = PairWhere<1, 0b1000>(v);
        StorePairs(d, _mm256_blend_pd(first, last, 0b1000));
        StorePairs(d + 8, PairWhere<2, 0b0100>(v));
        StorePairs(d + 16, PairWhere<3, 0b0010>(v));
    }
    EndFloat8Code();
    RunDirectPlanReference(plan, source + 2 * j, destination + 6 * j, frames - j);
}

// FL+FR -> FL+FR+FC+LFE+BL+BR+SL+SR: frame f is [qf 0 0 0].
ZAVO_TARGET_AVX2 void ExpandStereoToSevenOneAvx2(const DirectPlan& plan, const float* source, float* destination,
                                                 std::size_t frames) {
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const Pairs4 v = LoadPairs(source + 2 * j);
        float* d = destination + 8 * j;
        StorePairs(d, PairWhere<0, 0b0001>(v));
        StorePairs(d + 8, PairWhere<1, 0b0001>(v));
        StorePairs(d + 16, PairWhere<2, 0b0001>(v));
        StorePairs(d + 24, PairWhere<3, 0b0001>(v));
    }
    EndFloat8Code();
    RunDirectPlanReference(plan, source + 2 * j, destination + 8 * j, frames - j);
}


// FL+FR+FC+LFE+BL+BR -> FL+FR+FC+LFE+BL+BR+SL+SR: frame f is [its six channels 0 0].
ZAVO_TARGET_AVX2 void ExpandFiveOneToSevenOneAvx2(const DirectPlan& plan, const float* source, float* destination,
                                                  std::size_t frames) {
    CopyPairsByWidePieces<PairCopyOf(kFiveOneToSevenOne)>(plan, source, destination, frames);
}
