// The symmetric (linear-phase) FIR of the dialog equaliser over a loaded FirHistory window:
// output frame n is the sum of taps[k] times window[n + historyLength - k], for an odd filter of
// historyLength + 1 taps. Pairs of taps share one multiply, which halves the work.
//
// Every version computes each output frame in the same order, so all give the same bits:
//   sum = taps[c] * window[n + c]                            with c = historyLength / 2
//   sum = sum + taps[k] * (window[n + historyLength - k] + window[n + k])   for k = 0 .. c - 1
#pragma once

#include <cstdint>

#include "components/fir_history.h"
#include "platform/cpu_features.h"

namespace refcomp {

// Eight copies of a block's window, copy s starting s floats in, so that every run of eight
// floats of the window is one aligned 32-byte load from one of them. The AVX2 FIR is bound by its
// loads, and an unaligned 32-byte load that crosses a cache line (seven in sixteen of them) takes
// two load slots; the copies cost one load and one store per eight floats of each. Scratch
// memory: its contents mean nothing between calls.
class FirShiftedWindows {
public:
    static constexpr std::uint32_t kCopies = 8;
    // Floats of each copy: the longest window, rounded up to whole vectors.
    static constexpr std::uint32_t kStride = (FirHistory::kMaxHistory + kMaxBlockFrames + 7) / 8 * 8;

    // The first copy, on a 32-byte boundary; copy s is kStride floats after copy s - 1.
    float* Copies() {
        const auto address = reinterpret_cast<std::uintptr_t>(storage_);
        return storage_ + ((32 - address % 32) % 32) / sizeof(float);
    }

private:
    float storage_[kCopies * kStride + 8];
};

// The version of the active instruction set; `shifted` is scratch for the AVX2 version.
void RunSymmetricFir(const float* taps, std::uint32_t historyLength, const float* window,
                     std::uint32_t frames, float* output, FirShiftedWindows* shifted);

// The plain reference: tap by tap over the whole block.
void RunSymmetricFirPlain(const float* taps, std::uint32_t historyLength, const float* window,
                          std::uint32_t frames, float* output);
// Register-blocked: the running sums of a group of frames stay in vector registers while the
// taps run innermost, so each tap costs two loads per vector and no load or store of the sums.
void RunSymmetricFirSse2(const float* taps, std::uint32_t historyLength, const float* window,
                         std::uint32_t frames, float* output);
// Register-blocked like the SSE2 version but twelve vectors of frames at a time, every load an
// aligned one from the window's shifted copies, which it writes into `shifted` first.
ZAVO_TARGET_AVX2 void RunSymmetricFirAvx2(const float* taps, std::uint32_t historyLength,
                                          const float* window, std::uint32_t frames, float* output,
                                          FirShiftedWindows* shifted);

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
