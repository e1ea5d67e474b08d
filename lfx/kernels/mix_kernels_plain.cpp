// The plain reference column mixes: one frame at a time, the taps in row order.
#include <algorithm>

#include "lfx/kernels/mix_kernels.h"
#include "platform/cpu_features.h"

namespace {

// N taps -> one column.
template <std::uint32_t kTaps>
void MixPlain(const MixTap* taps, std::uint32_t first, std::uint32_t count, float* out) {
    for (std::uint32_t i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::uint32_t t = 0; t < kTaps; ++t) sum = taps[t].gain * taps[t].input[first + i] + sum;
        out[i] = sum;
    }
}

// No taps -> a column of zeros.
void MixSilence(const MixTap*, std::uint32_t, std::uint32_t count, float* out) {
    std::fill(out, out + count, 0.0f);
}

}  // namespace

const MixKernelTable kPlainMixKernels = {MixSilence,  MixPlain<1>, MixPlain<2>, MixPlain<3>, MixPlain<4>,
                                         MixPlain<5>, MixPlain<6>, MixPlain<7>, MixPlain<8>, MixPlain<9>};

const MixKernel* ActiveMixKernels() {
    static constexpr const MixKernel* kTables[kInstructionSetCount] = {kPlainMixKernels, kSse2MixKernels,
                                                                       kAvx2MixKernels};
    return SelectKernel(kTables);
}
