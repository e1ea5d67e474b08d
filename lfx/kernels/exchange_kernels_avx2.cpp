// AVX2 exchange: sixteen samples per step through every row, the plain loop for the rest; laid
// out as the SSE2 one. Clears the upper register halves before it returns into SSE code.
#include <utility>

#include "lfx/kernels/exchange_kernels.h"
#include "platform/simd_avx2.h"

namespace {

// Stores the carried samples at `at` and carries on with the ones it held.
ZAVO_TARGET_AVX2 inline void PassThrough(float* at, Float8& low, Float8& high) {
    const Float8 storedLow = LoadFloat8(at), storedHigh = LoadFloat8(at + 8);
    StoreFloat8(at, low);
    StoreFloat8(at + 8, high);
    low = storedLow;
    high = storedHigh;
}

template <std::size_t... k>
ZAVO_TARGET_AVX2 void ExchangeRows(float* channel, float* const* rows, std::uint32_t count,
                                   std::index_sequence<k...>) {
    float* const row[] = {rows[k]...};
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Float8 low = LoadFloat8(channel + i), high = LoadFloat8(channel + i + 8);
        (PassThrough(row[k] + i, low, high), ...);
        StoreFloat8(channel + i, low);
        StoreFloat8(channel + i + 8, high);
    }
    EndFloat8Code();
    if (i == count) return;
    float* const rest[] = {(row[k] + i)...};
    ExchangePlain(channel + i, rest, sizeof...(k), count - i);
}

template <std::size_t rowCount>
void ExchangeRows(float* channel, float* const* rows, std::uint32_t count) {
    ExchangeRows(channel, rows, count, std::make_index_sequence<rowCount>());
}

using RowsKernel = void (*)(float* channel, float* const* rows, std::uint32_t count);
constexpr RowsKernel kByRowCount[kMaxExchangeRows + 1] = {nullptr, ExchangeRows<1>, ExchangeRows<2>,
                                                          ExchangeRows<3>, ExchangeRows<4>};

}  // namespace

void ExchangeAvx2(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count) {
    kByRowCount[rowCount](channel, rows, count);
}
