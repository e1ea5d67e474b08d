/*
 * Load and Advance need the same two counts for a block, since neither stores them.
 */
#include "components/fir_history.h"

#include <algorithm>

namespace refcomp {

void FirHistory::Reset() {
    std::fill(window_, window_ + kMaxHistory + kMaxBlockFrames, 0.0f);
    clear_ = true;
}

void FirHistory::Clear() {
    if (!clear_) Reset();
}

const float* FirHistory::Load(const float* input, std::uint32_t frames, std::uint32_t historyLength) {
    std::copy(input, input + frames, window_ + historyLength);
    clear_ = false;
    return window_;
}

void FirHistory::Advance(std::uint32_t frames, std::uint32_t historyLength) {
    // The ranges overlap when frames is below historyLength; copying front to back reads each
    // sample before overwriting it.
    std::copy(window_ + frames, window_ + frames + historyLength, window_);
}

}  // namespace refcomp
