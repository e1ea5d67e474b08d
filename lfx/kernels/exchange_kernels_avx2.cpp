// AVX2 exchange: sixteen samples per step, the plain loop for the rest. Clears the upper register
// halves before it returns into SSE code.
#include "lfx/kernels/exchange_kernels.h"
#include "platform/simd_avx2.h"

ZAVO_TARGET_AVX2 void ExchangeAvx2(float* channel, float* row, std::uint32_t count) {
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Float8 c0 = LoadFloat8(channel + i), c1 = LoadFloat8(channel + i + 8);
        const Float8 r0 = LoadFloat8(row + i), r1 = LoadFloat8(row + i + 8);
        StoreFloat8(channel + i, r0);
        StoreFloat8(channel + i + 8, r1);
        StoreFloat8(row + i, c0);
        StoreFloat8(row + i + 8, c1);
    }
    EndFloat8Code();
    ExchangePlain(channel + i, row + i, count - i);
}
