// A bypass delay line: stands in for a component with latency while the component is switched
// off, so the chain's total delay stays the same whichever components run.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"

// Frames each row can hold. A row of 4096 frames keeps a component latency of up to 85 ms at
// 48 000 frames per second exact; SetDelay limits longer latencies to this capacity, so the
// running position can never leave a row.
constexpr std::uint32_t kDelayLineCapacity = 4096;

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

    // One row per speaker position; only the rows of the nine slot positions are ever used (and
    // cleared).
    alignas(64) float samples[kSpeakerPositionCount][kDelayLineCapacity];
    std::uint32_t delayFrames = 0;
    // The running index into every row, shared by all rows.
    std::uint32_t position = 0;
    // Nonzero when every sample is 0 and position is 0. It starts at 0 because the storage is not
    // filled at construction: the first SetDelay, at lock time, clears it.
    std::uint32_t isClear = 0;
};

// Lines shorter than this run by themselves: in a pass with others they would cut every line's
// runs of indices to their own length, and the pass would spend its time between runs.
constexpr std::uint32_t kShortestPassedDelay = 64;

// Runs the block through count lines in turn, lines[0] first, with exactly what DelayBlock on
// each of them one after another gives: the same samples in the block and in every row, the same
// positions. Lines of at least kShortestPassedDelay frames that follow one another go through
// together, each present channel once through all their rows, so the block is loaded and stored
// once for them instead of once per line. Real-time path.
void DelayBlockThroughLines(DelayLine* const* lines, std::uint32_t count, PlanarBlock* block);

// The delay lines the chain reaches one after another with nothing between them that touches the
// block: the chain adds each bypassed stage's line as it reaches the stage, and runs them all in
// one go before anything else reads or changes the samples. Lines of 0 frames are left out; they
// pass the block unchanged.
class DelayLineSequence {
public:
    void Add(DelayLine* line, PlanarBlock* block) {
        if (line->delayFrames == 0) return;
        if (count_ == kMaxSequenceLines) Run(block);
        lines_[count_++] = line;
    }
    void Run(PlanarBlock* block) {
        if (count_ == 0) return;
        DelayBlockThroughLines(lines_, count_, block);
        count_ = 0;
    }

private:
    static constexpr std::uint32_t kMaxSequenceLines = 4;
    DelayLine* lines_[kMaxSequenceLines] = {};
    std::uint32_t count_ = 0;
};
