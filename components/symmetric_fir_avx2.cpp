// FIR taps innermost over groups of frames held in AVX2 registers. Every function here is
// compiled for AVX2 alone and runs only when the process dispatches to it.
#include "components/symmetric_fir.h"
#include "platform/simd_avx2.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 8;
// As in the SSE2 version: four sums in flight, within the sixteen vector registers.
constexpr std::uint32_t kGroup = 4;

// One tap pair's term added to the running sum of the frames at `late` and `early`.
ZAVO_TARGET_AVX2 inline Float8 AddTerm(Float8 sum, Float8 tap, const float* late, const float* early) {
    return AddFloat8(sum, MultiplyFloat8(tap, AddFloat8(LoadFloat8(late), LoadFloat8(early))));
}

// Output frames [n, n + 8).
ZAVO_TARGET_AVX2 inline void RunOne(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t n,
                   float* output) {
    const std::uint32_t centre = historyLength / 2;
    Float8 sum = MultiplyFloat8(BroadcastFloat8(taps[centre]), LoadFloat8(window + n + centre));
    for (std::uint32_t k = 0; k < centre; ++k)
        sum = AddTerm(sum, BroadcastFloat8(taps[k]), window + n + historyLength - k, window + n + k);
    StoreFloat8(output + n, sum);
}

// Output frames [n, n + 4 * 8), written out vector by vector: the compiler keeps named
// variables in registers where it might leave an array in memory.
ZAVO_TARGET_AVX2 inline void RunGroup(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t n,
                     float* output) {
    const std::uint32_t centre = historyLength / 2;
    const float* centreFrames = window + n + centre;
    const Float8 centreTap = BroadcastFloat8(taps[centre]);
    Float8 sum0 = MultiplyFloat8(centreTap, LoadFloat8(centreFrames));
    Float8 sum1 = MultiplyFloat8(centreTap, LoadFloat8(centreFrames + kLanes));
    Float8 sum2 = MultiplyFloat8(centreTap, LoadFloat8(centreFrames + 2 * kLanes));
    Float8 sum3 = MultiplyFloat8(centreTap, LoadFloat8(centreFrames + 3 * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float8 tap = BroadcastFloat8(taps[k]);
        const float* late = window + n + historyLength - k;
        const float* early = window + n + k;
        sum0 = AddTerm(sum0, tap, late, early);
        sum1 = AddTerm(sum1, tap, late + kLanes, early + kLanes);
        sum2 = AddTerm(sum2, tap, late + 2 * kLanes, early + 2 * kLanes);
        sum3 = AddTerm(sum3, tap, late + 3 * kLanes, early + 3 * kLanes);
    }
    StoreFloat8(output + n, sum0);
    StoreFloat8(output + n + kLanes, sum1);
    StoreFloat8(output + n + 2 * kLanes, sum2);
    StoreFloat8(output + n + 3 * kLanes, sum3);
}

}  // namespace

ZAVO_TARGET_AVX2 void RunSymmetricFirAvx2(const float* taps, std::uint32_t historyLength,
                                          const float* window, std::uint32_t frames, float* output) {
    std::uint32_t n = 0;
    for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes)
        RunGroup(taps, historyLength, window, n, output);
    for (; n + kLanes <= frames; n += kLanes) RunOne(taps, historyLength, window, n, output);
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
    EndFloat8Code();
}

}  // namespace refcomp
