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
    std::copy(window_ + frames, window_ + frames + historyLength, window_);
}

void RunSymmetricFir(const float* taps, std::uint32_t historyLength, const float* window,
                     std::uint32_t frames, float* output) {
    // Tap by tap over the whole block rather than frame by frame: every output frame has its own
    // running sum, so the inner loop runs over independent frames and the compiler can use
    // vector instructions without reordering any frame's additions.
    const std::uint32_t centre = historyLength / 2;
    for (std::uint32_t n = 0; n < frames; ++n) output[n] = taps[centre] * window[n + centre];
    for (std::uint32_t k = 0; k < centre; ++k) {
        const float tap = taps[k];
        const float* late = window + historyLength - k;
        const float* early = window + k;
        for (std::uint32_t n = 0; n < frames; ++n) output[n] = output[n] + tap * (late[n] + early[n]);
    }
}

}  // namespace refcomp
