#include "components/symmetric_fir.h"

namespace refcomp {

namespace {

// The plain and SSE2 versions need no scratch.
void RunPlain(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t frames,
              float* output, FirShiftedWindows*) {
    RunSymmetricFirPlain(taps, historyLength, window, frames, output);
}

void RunSse2(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t frames,
             float* output, FirShiftedWindows*) {
    RunSymmetricFirSse2(taps, historyLength, window, frames, output);
}

}  // namespace

void RunSymmetricFir(const float* taps, std::uint32_t historyLength, const float* window,
                     std::uint32_t frames, float* output, FirShiftedWindows* shifted) {
    using Kernel = void (*)(const float*, std::uint32_t, const float*, std::uint32_t, float*, FirShiftedWindows*);
    static constexpr Kernel kKernels[kInstructionSetCount] = {RunPlain, RunSse2, RunSymmetricFirAvx2};
    SelectKernel(kKernels)(taps, historyLength, window, frames, output, shifted);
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
