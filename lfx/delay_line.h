// A bypass delay line: stands in for a component with latency while the component is switched
// off, so the chain's total delay stays the same whichever components run.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"

// Frames each row can hold. A row of 4096 frames keeps a component latency of up to 85 ms at
// 48 000 frames per second exact; SetDelay limits longer latencies to this capacity, so the
// running position can never leave a row.
constexpr std::uint32_t kDelayLineCapacity = 4096;

class DelayRing;

class DelayLine {
public:
    DelayLine() = default;
    virtual ~DelayLine() = default;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    // Empties the line: all samples 0 and the position back to 0. A line that is already clear
    // costs one flag test.
    void Clear();

    // Sets the delay (limited to kDelayLineCapacity) and clears the line. Configuration time only.
    void SetDelay(std::uint32_t frames);

    // Replaces the samples of every present channel by the samples that entered the line
    // delayFrames frames earlier. A line of 0 frames passes the block unchanged: it stands in for
    // a component without latency, and delaying by a frame there would make the chain's total
    // delay differ from the latency reported to the engine. Real-time path.
    void DelayBlock(PlanarBlock* block);

    // Takes the line's samples back from the ring that holds them, if one does, so that samples
    // are the line's own again. Every operation above does it first; a reader of samples calls it.
    void LeaveRing();

    // One row per speaker position; only the rows of the nine slot positions are ever used (and
    // cleared).
    alignas(64) float samples[kSpeakerPositionCount][kDelayLineCapacity];
    std::uint32_t delayFrames = 0;
    // The running index into every row, shared by all rows. Kept current while a ring holds the
    // rows.
    std::uint32_t position = 0;
    // Nonzero when every sample is 0 and position is 0. It starts at 0 because the storage is not
    // filled at construction: the first SetDelay, at lock time, clears it. Always 0 while a ring
    // holds the line, so Clear's flag test never skips taking the samples back.
    std::uint32_t isClear = 0;
    // The ring that holds the present rows of this line and the lines next to it while the chain
    // runs them together, or null: while it is set, those rows here are stale.
    DelayRing* ring = nullptr;
};

// The positions a delay line or ring carries in a block: the present slot positions that have a
// channel buffer. Positions without a slot never have one, and their rows are never cleared.
std::uint32_t CarriedPositions(const PlanarBlock& block);

// Exchanges count samples of a channel with a circular row of `length` samples, from index start
// on, wrapping at its end.
void ExchangeAround(float* channel, float* row, std::uint32_t length, std::uint32_t start, std::uint32_t count);

// The most lines a sequence holds: the chain's four delay lines.
constexpr std::uint32_t kMaxSequenceLines = 4;

// The delay lines the chain reaches one after another with nothing between them that touches the
// block: the chain adds each bypassed stage's line as it reaches the stage, and runs them all in
// one go before anything else reads or changes the samples. Lines of 0 frames are left out; they
// pass the block unchanged. Two or more lines run as the ring's one delay of their summed length,
// a single line by itself.
class DelayLineSequence {
public:
    explicit DelayLineSequence(DelayRing* ring) : ring_(ring) {}

    void Add(DelayLine* line, PlanarBlock* block) {
        if (line->delayFrames == 0) return;
        if (count_ == kMaxSequenceLines) Run(block);
        lines_[count_++] = line;
    }
    void Run(PlanarBlock* block);

private:
    DelayRing* ring_;
    DelayLine* lines_[kMaxSequenceLines] = {};
    std::uint32_t count_ = 0;
};
