// The symmetric (linear-phase) FIR of the dialog equaliser over a loaded FirHistory window:
// output frame n is the sum of taps[k] times window[n + historyLength - k], for an odd filter of
// historyLength + 1 taps. Pairs of taps share one multiply, which halves the work.
//
// Every version computes each output frame in the same order, so all give the same bits:
//   sum = taps[c] * window[n + c]                            with c = historyLength / 2
//   sum = sum + taps[k] * (window[n + historyLength - k] + window[n + k])   for k = 0 .. c - 1
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

namespace refcomp {

// The version of the active instruction set.
void RunSymmetricFir(const float* taps, std::uint32_t historyLength, const float* window,
                     std::uint32_t frames, float* output);

// The plain reference: tap by tap over the whole block.
void RunSymmetricFirPlain(const float* taps, std::uint32_t historyLength, const float* window,
                          std::uint32_t frames, float* output);
// Register-blocked: the running sums of a group of frames stay in vector registers while the
// taps run innermost, so each tap costs two loads per vector and no load or store of the sums.
void RunSymmetricFirSse2(const float* taps, std::uint32_t historyLength, const float* window,
                         std::uint32_t frames, float* output);
ZAVO_TARGET_AVX2 void RunSymmetricFirAvx2(const float* taps, std::uint32_t historyLength,
                                          const float* window, std::uint32_t frames, float* output);

// One output frame in the order above; the vector versions finish their last frames with it.
inline float SymmetricFirFrame(const float* taps, std::uint32_t historyLength, const float* window,
                               std::uint32_t n) {
    const std::uint32_t centre = historyLength / 2;
    float sum = taps[centre] * window[n + centre];
    for (std::uint32_t k = 0; k < centre; ++k)
        sum = sum + taps[k] * (window[n + historyLength - k] + window[n + k]);
    return sum;
}

}  // namespace refcomp
