// FIR taps innermost over groups of frames held in SSE registers.
#include "components/symmetric_fir.h"
#include "platform/simd.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 4;
// Four sums in flight hide the latency of the additions; with the tap, two loads and the
// products, the loop stays within the sixteen vector registers.
constexpr std::uint32_t kGroup = 4;

// One tap pair's term added to the running sum of the frames at `late` and `early`.
inline Float4 AddTerm(Float4 sum, Float4 tap, const float* late, const float* early) {
    return AddFloat4(sum, MultiplyFloat4(tap, AddFloat4(LoadFloat4(late), LoadFloat4(early))));
}

// Output frames [n, n + 4).
inline void RunOne(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t n,
                   float* output) {
    const std::uint32_t centre = historyLength / 2;
    Float4 sum = MultiplyFloat4(BroadcastFloat4(taps[centre]), LoadFloat4(window + n + centre));
    for (std::uint32_t k = 0; k < centre; ++k)
        sum = AddTerm(sum, BroadcastFloat4(taps[k]), window + n + historyLength - k, window + n + k);
    StoreFloat4(output + n, sum);
}

// Output frames [n, n + 4 * 4), written out vector by vector: the compiler keeps named
// variables in registers where it might leave an array in memory.
inline void RunGroup(const float* taps, std::uint32_t historyLength, const float* window, std::uint32_t n,
                     float* output) {
    const std::uint32_t centre = historyLength / 2;
    const float* centreFrames = window + n + centre;
    const Float4 centreTap = BroadcastFloat4(taps[centre]);
    Float4 sum0 = MultiplyFloat4(centreTap, LoadFloat4(centreFrames));
    Float4 sum1 = MultiplyFloat4(centreTap, LoadFloat4(centreFrames + kLanes));
    Float4 sum2 = MultiplyFloat4(centreTap, LoadFloat4(centreFrames + 2 * kLanes));
    Float4 sum3 = MultiplyFloat4(centreTap, LoadFloat4(centreFrames + 3 * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float4 tap = BroadcastFloat4(taps[k]);
        const float* late = window + n + historyLength - k;
        const float* early = window + n + k;
        sum0 = AddTerm(sum0, tap, late, early);
        sum1 = AddTerm(sum1, tap, late + kLanes, early + kLanes);
        sum2 = AddTerm(sum2, tap, late + 2 * kLanes, early + 2 * kLanes);
        sum3 = AddTerm(sum3, tap, late + 3 * kLanes, early + 3 * kLanes);
    }
    StoreFloat4(output + n, sum0);
    StoreFloat4(output + n + kLanes, sum1);
    StoreFloat4(output + n + 2 * kLanes, sum2);
    StoreFloat4(output + n + 3 * kLanes, sum3);
}

}  // namespace

void RunSymmetricFirSse2(const float* taps, std::uint32_t historyLength, const float* window,
                         std::uint32_t frames, float* output) {
    std::uint32_t n = 0;
    for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes)
        RunGroup(taps, historyLength, window, n, output);
    for (; n + kLanes <= frames; n += kLanes) RunOne(taps, historyLength, window, n, output);
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
}

}  // namespace refcomp
