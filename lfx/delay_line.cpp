#include "lfx/delay_line.h"

#include <algorithm>

#include "lfx/kernels/exchange_kernels.h"

namespace {

// Exchanges count samples of a channel with a row, starting at the row index start and wrapping
// at length.
void ExchangeWithRow(ExchangeKernel exchange, float* row, std::uint32_t length, std::uint32_t start,
                     float* channel, std::uint32_t count) {
    std::uint32_t index = start;
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t span = std::min(count - done, length - index);
        exchange(channel + done, row + index, span);
        done += span;
        index += span;
        if (index >= length) index = 0;
    }
}

}  // namespace

// Only the rows of the nine slot positions are filled: DelayBlock never touches a position
// without a slot (its channels pointer is null), so the other rows are never read.
void DelayLine::Clear() {
    if (isClear != 0) return;
    position = 0;
    for (const std::int32_t p : SpeakerSlotPositions) std::fill(samples[p], samples[p] + kDelayLineCapacity, 0.0f);
    isClear = 1;
}

void DelayLine::SetDelay(std::uint32_t frames) {
    delayFrames = std::min(frames, kDelayLineCapacity);
    Clear();
}

// Every present row is exchanged with its channel over the same run of indices, so doing it row
// by row gives the same result as doing it frame by frame.
void DelayLine::DelayBlock(PlanarBlock* block) {
    if (delayFrames == 0) return;
    const std::uint32_t length = delayFrames;
    const ExchangeKernel exchange = ActiveExchangeKernel();
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if ((block->presentMask & (1u << p)) == 0) continue;
        float* channel = block->channels[p];
        if (channel == nullptr) continue;
        ExchangeWithRow(exchange, samples[p], length, position, channel, block->frameCount);
    }
    // With no row exchanged the position still advances by the block's frames.
    const std::uint64_t advanced = static_cast<std::uint64_t>(position) + block->frameCount;
    position = static_cast<std::uint32_t>(advanced % length);
    isClear = 0;
}
