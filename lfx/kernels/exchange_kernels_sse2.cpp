// SSE2 exchange: eight samples per step through every row, the plain loop for the rest. The rows
// are a template pack, so each row count gets its own loop with the row pointers in registers and
// the samples carried from row to row in registers: per step the channel is loaded and stored
// once, not once per row.
#include <utility>

#include "lfx/kernels/exchange_kernels.h"
#include "platform/simd.h"

namespace {

// Stores the carried samples at `at` and carries on with the ones it held.
inline void PassThrough(float* at, Float4& low, Float4& high) {
    const Float4 storedLow = LoadFloat4(at), storedHigh = LoadFloat4(at + 4);
    StoreFloat4(at, low);
    StoreFloat4(at + 4, high);
    low = storedLow;
    high = storedHigh;
}

template <std::size_t... k>
void ExchangeRows(float* channel, float* const* rows, std::uint32_t count, std::index_sequence<k...>) {
    float* const row[] = {rows[k]...};
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Float4 low = LoadFloat4(channel + i), high = LoadFloat4(channel + i + 4);
        (PassThrough(row[k] + i, low, high), ...);
        StoreFloat4(channel + i, low);
        StoreFloat4(channel + i + 4, high);
    }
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

void ExchangeSse2(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count) {
    kByRowCount[rowCount](channel, rows, count);
}
