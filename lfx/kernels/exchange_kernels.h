// The delay lines' exchange: count samples of a channel passed through rowCount rows in turn, as
// exchanging the channel with each row one after another gives them: row 0 takes the channel's
// samples, each later row the samples the row before it held, and the channel the samples the
// last row held. With one row it is the plain swap of a channel with a row. Pure moves, so every
// version gives the same bits.
#pragma once

#include <cstdint>

// The most rows one pass takes: the chain's four delay lines.
constexpr std::uint32_t kMaxExchangeRows = 4;

// rows[0] to rows[rowCount - 1] each point at count samples; rowCount is 1 to kMaxExchangeRows.
// No row overlaps the channel or another row.
using ExchangeKernel = void (*)(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count);

void ExchangePlain(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count);
void ExchangeSse2(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count);
void ExchangeAvx2(float* channel, float* const* rows, std::uint32_t rowCount, std::uint32_t count);

// The exchange of the process's instruction set.
ExchangeKernel ActiveExchangeKernel();
