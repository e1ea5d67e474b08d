#include "lfx/delay_ring.h"

#include <algorithm>

namespace {

// Copies count samples from one circular row to another, each from its index on and wrapping at
// its length.
void CopyAround(const float* from, std::uint32_t fromLength, std::uint32_t fromIndex, float* to,
                std::uint32_t toLength, std::uint32_t toIndex, std::uint32_t count) {
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t span = std::min({count - done, fromLength - fromIndex, toLength - toIndex});
        std::copy(from + fromIndex, from + fromIndex + span, to + toIndex);
        done += span;
        fromIndex += span;
        toIndex += span;
        if (fromIndex == fromLength) fromIndex = 0;
        if (toIndex == toLength) toIndex = 0;
    }
}

std::uint32_t Advanced(std::uint32_t position, std::uint32_t frames, std::uint32_t length) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(position) + frames) % length);
}

}  // namespace

// Lines in turn are one first-in first-out delay: the next sample out is the last line's at its
// position, then the rest of that line's row, then the line before it, and so on back to the
// first line, whose newest sample is the one that went in last. The ring is that order, as one
// row from position_ on; only the exchange point moves.
void DelayRing::DelayBlock(DelayLine* const* lines, std::uint32_t count, PlanarBlock* block) {
    const std::uint32_t carried = CarriedPositions(*block);
    if (!Holds(lines, count, carried)) {
        Unfuse();
        Fuse(lines, count, carried);
    }
    const std::uint32_t frames = block->frameCount;
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        const std::int32_t p = SpeakerSlotPositions[s];
        if ((carried_ & (1u << p)) != 0) ExchangeAround(block->channels[p], samples_[s], length_, position_, frames);
    }
    position_ = Advanced(position_, frames, length_);
    // Each line's position advances as its own DelayBlock would advance it; Unfuse writes the
    // line's window back from there.
    for (std::uint32_t k = 0; k < count_; ++k)
        lines_[k]->position = Advanced(lines_[k]->position, frames, delays_[k]);
}

// Each line's share of the ring, in the ring's order from position_: the last line's first.
void DelayRing::Unfuse() {
    if (count_ == 0) return;
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        const std::int32_t p = SpeakerSlotPositions[s];
        if ((carried_ & (1u << p)) == 0) continue;
        std::uint32_t at = position_;
        for (std::uint32_t k = count_; k-- > 0;) {
            DelayLine* line = lines_[k];
            CopyAround(samples_[s], length_, at, line->samples[p], delays_[k], line->position, delays_[k]);
            at = Advanced(at, delays_[k], length_);
        }
    }
    for (std::uint32_t k = 0; k < count_; ++k) lines_[k]->ring = nullptr;
    count_ = 0;
    carried_ = 0;
}

bool DelayRing::Holds(DelayLine* const* lines, std::uint32_t count, std::uint32_t carried) const {
    if (count != count_ || carried != carried_) return false;
    for (std::uint32_t k = 0; k < count; ++k)
        if (lines[k] != lines_[k] || lines[k]->delayFrames != delays_[k]) return false;
    return true;
}

// Rows of positions that are not carried stay in the lines: nothing moves them while the ring runs,
// just as DelayBlock leaves an absent position's row alone.
void DelayRing::Fuse(DelayLine* const* lines, std::uint32_t count, std::uint32_t carried) {
    count_ = count;
    carried_ = carried;
    length_ = 0;
    position_ = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        DelayLine* line = lines[k];
        lines_[k] = line;
        delays_[k] = line->delayFrames;
        length_ += line->delayFrames;
        // The lines are about to run; a held line is never clear (DelayLine::isClear).
        line->isClear = 0;
        line->ring = this;
    }
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        const std::int32_t p = SpeakerSlotPositions[s];
        if ((carried & (1u << p)) == 0) continue;
        std::uint32_t at = 0;
        for (std::uint32_t k = count; k-- > 0;) {
            const DelayLine* line = lines[k];
            CopyAround(line->samples[p], delays_[k], line->position, samples_[s], length_, at, delays_[k]);
            at += delays_[k];
        }
    }
}
