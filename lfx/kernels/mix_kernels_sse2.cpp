// SSE2 column mixes: four frames per step, the plain loop for the frames left over.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "lfx/kernels/mix_kernels.h"
#include "platform/simd.h"

namespace {

template <std::size_t kTaps>
struct TapVectors {
    const float* input[kTaps];
    Float4 gain[kTaps];
};

// sum = gain x input + sum over the taps in row order, starting from 0, for the four frames from
// i. The fold runs left to right, so the operations are the scalar ones in the scalar order.
template <std::size_t kTaps, std::size_t... t>
Float4 SumTaps(const TapVectors<kTaps>& taps, std::size_t i, std::index_sequence<t...>) {
    Float4 sum = ZeroFloat4();
    ((sum = AddFloat4(MultiplyFloat4(taps.gain[t], LoadFloat4(taps.input[t] + i)), sum)), ...);
    return sum;
}

// N taps -> one column, four frames at a time.
template <std::size_t kTaps>
void MixSse2(const MixTap* taps, std::uint32_t first, std::uint32_t count, float* out) {
    TapVectors<kTaps> vectors;
    for (std::size_t t = 0; t < kTaps; ++t) {
        vectors.input[t] = taps[t].input + first;
        vectors.gain[t] = BroadcastFloat4(taps[t].gain);
    }
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) StoreFloat4(out + i, SumTaps(vectors, i, std::make_index_sequence<kTaps>{}));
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

const MixKernelTable kSse2MixKernels = {MixSilence, MixSse2<1>, MixSse2<2>, MixSse2<3>, MixSse2<4>,
                                        MixSse2<5>, MixSse2<6>, MixSse2<7>, MixSse2<8>, MixSse2<9>};
