#include "lfx/delay_line.h"

#include <algorithm>

#include "lfx/delay_ring.h"
#include "lfx/kernels/exchange_kernels.h"

std::uint32_t CarriedPositions(const PlanarBlock& block) {
    std::uint32_t carried = 0;
    for (const std::int32_t p : SpeakerSlotPositions)
        if ((block.presentMask & (1u << p)) != 0 && block.channels[p] != nullptr) carried |= 1u << p;
    return carried;
}

void ExchangeAround(float* channel, float* row, std::uint32_t length, std::uint32_t start, std::uint32_t count) {
    const ExchangeKernel exchange = ActiveExchangeKernel();
    std::uint32_t index = start;
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t span = std::min(count - done, length - index);
        exchange(channel + done, row + index, span);
        done += span;
        index += span;
        if (index == length) index = 0;
    }
}

// Only the rows of the nine slot positions are filled: nothing carries a position without a slot,
// so the other rows are never read.
void DelayLine::Clear() {
    if (isClear != 0) return;
    LeaveRing();
    position = 0;
    for (const std::int32_t p : SpeakerSlotPositions) std::fill(samples[p], samples[p] + kDelayLineCapacity, 0.0f);
    isClear = 1;
}

// A line that a ring holds is never clear, so Clear takes it back from the ring.
void DelayLine::SetDelay(std::uint32_t frames) {
    delayFrames = std::min(frames, kDelayLineCapacity);
    Clear();
}

// Every carried row is exchanged with its channel over the same run of indices, so doing it row
// by row gives the same result as doing it frame by frame.
void DelayLine::DelayBlock(PlanarBlock* block) {
    LeaveRing();
    if (delayFrames == 0) return;
    const std::uint32_t carried = CarriedPositions(*block);
    for (const std::int32_t p : SpeakerSlotPositions)
        if ((carried & (1u << p)) != 0)
            ExchangeAround(block->channels[p], samples[p], delayFrames, position, block->frameCount);
    // With no row exchanged the position still advances by the block's frames.
    const std::uint64_t advanced = static_cast<std::uint64_t>(position) + block->frameCount;
    position = static_cast<std::uint32_t>(advanced % delayFrames);
    isClear = 0;
}

void DelayLine::LeaveRing() {
    if (ring != nullptr) ring->Unfuse();
}

void DelayLineSequence::Run(PlanarBlock* block) {
    if (count_ == 1) lines_[0]->DelayBlock(block);
    if (count_ >= 2) ring_->DelayBlock(lines_, count_, block);
    count_ = 0;
}
