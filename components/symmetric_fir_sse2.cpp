// FIR taps innermost over groups of frames held in SSE registers.
#include "components/symmetric_fir.h"
#include "platform/simd.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 4;
// Four sums in flight hide the latency of the additions; with the tap, two loads and the
// products, the loop stays within the sixteen vector registers.
constexpr std::uint32_t kGroup = 4;

// Output frames [n, n + Vectors * 4).
template <std::uint32_t Vectors>
void RunGroup(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t n,
              float* output) {
    const std::uint32_t centre = historyLength / 2;
    Float4 sum[Vectors];
    const Float4 centreTap = BroadcastFloat4(taps[centre]);
    for (std::uint32_t v = 0; v < Vectors; ++v)
        sum[v] = MultiplyFloat4(centreTap, LoadFloat4(window + n + centre + v * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float4 tap = BroadcastFloat4(taps[k]);
        const float* late = window + n + historyLength - k;
        const float* early = window + n + k;
        for (std::uint32_t v = 0; v < Vectors; ++v) {
            const Float4 pair = AddFloat4(LoadFloat4(late + v * kLanes), LoadFloat4(early + v * kLanes));
            sum[v] = AddFloat4(sum[v], MultiplyFloat4(tap, pair));
        }
    }
    for (std::uint32_t v = 0; v < Vectors; ++v) StoreFloat4(output + n + v * kLanes, sum[v]);
}

}  // namespace

void RunSymmetricFirSse2(const float* taps, std::uint32_t historyLength, const float* window,
                         std::uint32_t frames, float* output) {
    std::uint32_t n = 0;
    for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes)
        RunGroup<kGroup>(taps, historyLength, window, n, output);
    for (; n + kLanes <= frames; n += kLanes) RunGroup<1>(taps, historyLength, window, n, output);
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
}

}  // namespace refcomp
