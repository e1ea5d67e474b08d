// The input history of one channel for block filtering: the last `historyLength` frames of the
// previous blocks followed by the current block, in one straight buffer, so a filter reads a
// contiguous window without wrapping.
#pragma once

#include <cstdint>

#include "components/fir_design.h"
#include "lfx/planar_block.h"

namespace refcomp {

class FirHistory {
public:
    static constexpr std::uint32_t kMaxHistory = kMaxFirTaps - 1;

    FirHistory() { Reset(); }

    // Fills the history with silence.
    void Reset();
    // Like Reset, but only when something entered since the last clear.
    void Clear();

    // Appends `frames` input frames after the history; returns the window, where element
    // historyLength + n is input frame n and element n the frame historyLength frames before it.
    const float* Load(const float* input, std::uint32_t frames, std::uint32_t historyLength);
    // Keeps the last historyLength frames of the window for the next block.
    void Advance(std::uint32_t frames, std::uint32_t historyLength);

private:
    // On a 32-byte boundary, so the AVX2 filter can load the window itself without a copy.
    alignas(32) float window_[kMaxHistory + kMaxBlockFrames];
    bool clear_ = true;
};

}  // namespace refcomp
