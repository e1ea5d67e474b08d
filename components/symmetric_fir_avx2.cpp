// FIR taps innermost over groups of frames held in AVX2 registers. Every function here is
// compiled for AVX2 alone and runs only when the process dispatches to it.
#include "components/symmetric_fir.h"
#include "platform/simd_avx2.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 8;
// As in the SSE2 version: four sums in flight, within the sixteen vector registers.
constexpr std::uint32_t kGroup = 4;

// Output frames [n, n + Vectors * 8).
template <std::uint32_t Vectors>
ZAVO_TARGET_AVX2 inline void RunGroup(const float* taps, std::uint32_t historyLength, const float* window,
                                      std::uint32_t n, float* output) {
    const std::uint32_t centre = historyLength / 2;
    Float8 sum[Vectors];
    const Float8 centreTap = BroadcastFloat8(taps[centre]);
    for (std::uint32_t v = 0; v < Vectors; ++v)
        sum[v] = MultiplyFloat8(centreTap, LoadFloat8(window + n + centre + v * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float8 tap = BroadcastFloat8(taps[k]);
        const float* late = window + n + historyLength - k;
        const float* early = window + n + k;
        for (std::uint32_t v = 0; v < Vectors; ++v) {
            const Float8 pair = AddFloat8(LoadFloat8(late + v * kLanes), LoadFloat8(early + v * kLanes));
            sum[v] = AddFloat8(sum[v], MultiplyFloat8(tap, pair));
        }
    }
    for (std::uint32_t v = 0; v < Vectors; ++v) StoreFloat8(output + n + v * kLanes, sum[v]);
}

}  // namespace

ZAVO_TARGET_AVX2 void RunSymmetricFirAvx2(const float* taps, std::uint32_t historyLength,
                                          const float* window, std::uint32_t frames, float* output) {
    std::uint32_t n = 0;
    for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes)
        RunGroup<kGroup>(taps, historyLength, window, n, output);
    for (; n + kLanes <= frames; n += kLanes) RunGroup<1>(taps, historyLength, window, n, output);
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
    EndFloat8Code();
}

}  // namespace refcomp
