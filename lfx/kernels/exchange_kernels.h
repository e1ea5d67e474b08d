// The exchange of the delay lines and the delay ring: count samples of a channel swapped with
// count samples of a row, the row's going into the channel and the channel's into the row. Pure
// moves, so every version gives the same bits.
#pragma once

#include <cstdint>

using ExchangeKernel = void (*)(float* channel, float* row, std::uint32_t count);

void ExchangePlain(float* channel, float* row, std::uint32_t count);
void ExchangeSse2(float* channel, float* row, std::uint32_t count);
void ExchangeAvx2(float* channel, float* row, std::uint32_t count);

// The exchange of the process's instruction set.
ExchangeKernel ActiveExchangeKernel();
