#include "components/symmetric_fir.h"

namespace refcomp {

void RunSymmetricFir(const float* taps, std::uint32_t historyLength, const float* window,
                     std::uint32_t frames, float* output) {
    using Kernel = void (*)(const float*, std::uint32_t, const float*, std::uint32_t, float*);
    static constexpr Kernel kKernels[kInstructionSetCount] = {RunSymmetricFirPlain, RunSymmetricFirSse2,
                                                              RunSymmetricFirAvx2};
    SelectKernel(kKernels)(taps, historyLength, window, frames, output);
}

void RunSymmetricFirPlain(const float* taps, std::uint32_t historyLength, const float* window,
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
