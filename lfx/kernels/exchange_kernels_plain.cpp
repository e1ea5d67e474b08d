// The plain reference exchange, one sample at a time.
#include "lfx/kernels/exchange_kernels.h"
#include "platform/cpu_features.h"

// The SSE2 and AVX2 versions hand their leftover samples to this loop, so a count of 0 must do
// nothing.
void ExchangePlain(float* channel, float* row, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const float stored = row[i];
        row[i] = channel[i];
        channel[i] = stored;
    }
}

ExchangeKernel ActiveExchangeKernel() {
    // If kInstructionSetCount grows without a kernel added here, the extra entry is silently null.
    static constexpr ExchangeKernel kKernels[kInstructionSetCount] = {ExchangePlain, ExchangeSse2, ExchangeAvx2};
    return SelectKernel(kKernels);
}
