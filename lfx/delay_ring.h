// The delay ring: delay lines that the chain runs one after another with nothing between them are,
// together, one delay of their summed length. While the chain keeps running the same lines, the
// ring holds their present rows as one circular row per slot, so every sample is exchanged once
// instead of once per line. The lines stay the stages' own state: the ring is a cache of it, which
// it fills from the lines when a sequence first runs and writes back before anything else touches
// one of them.
#pragma once

#include <cstdint>

#include "lfx/delay_line.h"
#include "lfx/planar_block.h"

class DelayRing {
public:
    DelayRing() = default;
    DelayRing(const DelayRing&) = delete;
    DelayRing& operator=(const DelayRing&) = delete;

    // Runs the block through count distinct lines (2 to kMaxSequenceLines, none of 0 frames, none
    // held by another ring), lines[0] first, with exactly what DelayBlock on each of them in turn
    // gives: the block's samples, and (once written back) every row and position. Takes the lines
    // in first when the ring holds anything else. Real-time path: bounded copies, no allocation.
    void DelayBlock(DelayLine* const* lines, std::uint32_t count, PlanarBlock* block);

    // Writes the ring back into the lines it holds, each row rotated to its line's position, and
    // lets them go. Nothing when it holds no lines.
    void Unfuse();

private:
    // Whether the ring holds exactly these lines, in this order, with these delays, carrying
    // exactly these positions. A carried set that changes needs the lines back: a position left
    // out of a block stays put in each line while all positions advance, which one ring of the
    // summed length cannot do.
    bool Holds(DelayLine* const* lines, std::uint32_t count, std::uint32_t carried) const;
    void Fuse(DelayLine* const* lines, std::uint32_t count, std::uint32_t carried);

    DelayLine* lines_[kMaxSequenceLines] = {};
    std::uint32_t delays_[kMaxSequenceLines] = {};
    std::uint32_t count_ = 0;  // 0: the ring holds nothing
    std::uint32_t carried_ = 0;  // the positions it holds rows of
    std::uint32_t length_ = 0;  // the summed delay of its lines
    std::uint32_t position_ = 0;  // where the next sample comes out and goes in
    // One row per slot; only [0, length_) of the carried slots' rows is ever read. Not filled at
    // construction: Fuse writes every sample it will read.
    alignas(64) float samples_[kSlotCount][kMaxSequenceLines * kDelayLineCapacity];
};
