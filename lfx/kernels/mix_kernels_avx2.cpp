// AVX2 column mixes: eight frames per step, the plain loop for the frames left over. Every kernel
// clears the upper register halves before it returns into SSE code.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "lfx/kernels/mix_kernels.h"
#include "platform/simd_avx2.h"

namespace {

template <std::size_t kTaps>
struct TapVectors8 {
    const float* input[kTaps];
    Float8 gain[kTaps];
};

// As the SSE2 fold: sum = gain x input + sum in row order, for the eight frames from i.
template <std::size_t kTaps, std::size_t... t>
ZAVO_TARGET_AVX2 inline Float8 SumTaps8(const TapVectors8<kTaps>& taps, std::size_t i, std::index_sequence<t...>) {
    Float8 sum = _mm256_setzero_ps();
    ((sum = AddFloat8(MultiplyFloat8(taps.gain[t], LoadFloat8(taps.input[t] + i)), sum)), ...);
    return sum;
}

// N taps -> one column, eight frames at a time.
template <std::size_t kTaps>
ZAVO_TARGET_AVX2 void MixAvx2(const MixTap* taps, std::uint32_t first, std::uint32_t count, float* out) {
    TapVectors8<kTaps> vectors;
    for (std::size_t t = 0; t < kTaps; ++t) {
        vectors.input[t] = taps[t].input + first;
        vectors.gain[t] = BroadcastFloat8(taps[t].gain);
    }
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) StoreFloat8(out + i, SumTaps8(vectors, i, std::make_index_sequence<kTaps>{}));
    EndFloat8Code();
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < kTaps; ++t) sum = taps[t].gain * vectors.input[t][i] + sum;
        out[i] = sum;
    }
}

// No taps -> a column of zeros.
void MixSilence(const MixTap*, std::uint32_t, std::uint32_t count, float* out) {
    std::fill(out, out + count, 0.0f);
}

}  // namespace

const MixKernelTable kAvx2MixKernels = {MixSilence, MixAvx2<1>, MixAvx2<2>, MixAvx2<3>, MixAvx2<4>,
                                        MixAvx2<5>, MixAvx2<6>, MixAvx2<7>, MixAvx2<8>, MixAvx2<9>};
