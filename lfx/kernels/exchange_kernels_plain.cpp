// The plain reference exchange, one sample at a time through every row.
#include "lfx/kernels/exchange_kernels.h"
#include "platform/cpu_features.h"

void ExchangePlain(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        float carried = channel[i];
        for (std::uint32_t k = 0; k < rowCount; ++k) {
            const float stored = rows[k][i];
            rows[k][i] = carried;
            carried = stored;
        }
        channel[i] = carried;
    }
}

ExchangeKernel ActiveExchangeKernel() {
    static constexpr ExchangeKernel kKernels[kInstructionSetCount] = {ExchangePlain, ExchangeSse2, ExchangeAvx2};
    return SelectKernel(kKernels);
}
