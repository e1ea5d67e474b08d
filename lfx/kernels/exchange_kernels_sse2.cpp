// SSE2 exchange: eight samples per step, the plain loop for the rest.
#include "lfx/kernels/exchange_kernels.h"
#include "platform/simd.h"

void ExchangeSse2(float* channel, float* row, std::uint32_t count) {
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Float4 c0 = LoadFloat4(channel + i), c1 = LoadFloat4(channel + i + 4);
        const Float4 r0 = LoadFloat4(row + i), r1 = LoadFloat4(row + i + 4);
        StoreFloat4(channel + i, r0);
        StoreFloat4(channel + i + 4, r1);
        StoreFloat4(row + i, c0);
        StoreFloat4(row + i + 4, c1);
    }
    ExchangePlain(channel + i, row + i, count - i);
}
