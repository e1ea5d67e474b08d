// FIR taps innermost over groups of frames held in AVX2 registers, every load an aligned one from
// the window's shifted copies. Every function here is compiled for AVX2 alone and runs only when
// the process dispatches to it.
#include "components/symmetric_fir.h"
#include "platform/simd_avx2.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 8;
// As in the SSE2 version: four sums in flight, within the sixteen vector registers.
constexpr std::uint32_t kGroup = 4;

ZAVO_TARGET_AVX2 inline Float8 LoadAligned(const float* source) { return _mm256_load_ps(source); }

// One tap pair's term added to the running sum of the frames at `late` and `early`.
ZAVO_TARGET_AVX2 inline Float8 AddTerm(Float8 sum, Float8 tap, const float* late, const float* early) {
    return AddFloat8(sum, MultiplyFloat8(tap, AddFloat8(LoadAligned(late), LoadAligned(early))));
}

// The window's runs of eight floats as aligned addresses: run m (floats m to m + 7) is in copy
// m % 8 at m - m % 8. Adding a multiple of eight to m adds it to the address.
class ShiftedRuns {
public:
    ZAVO_TARGET_AVX2 ShiftedRuns(const float* window, std::uint32_t length, FirShiftedWindows* shifted)
        : copies_(shifted->Copies()) {
        for (std::uint32_t s = 0; s < FirShiftedWindows::kCopies && s < length; ++s) {
            float* copy = copies_ + s * FirShiftedWindows::kStride;
            const float* from = window + s;
            // Whole vectors only: a run that ends within the window starts a multiple of eight
            // into its copy and ends at most at the copy's last whole vector.
            for (std::uint32_t i = 0; i + kLanes <= length - s; i += kLanes)
                _mm256_store_ps(copy + i, LoadFloat8(from + i));
        }
    }
    const float* Run(std::uint32_t m) const { return copies_ + (m % 8) * FirShiftedWindows::kStride + (m - m % 8); }

private:
    float* copies_;
};

// Output frames [n, n + 8), n a multiple of eight.
ZAVO_TARGET_AVX2 inline void RunOne(const float* taps, std::uint32_t historyLength, const ShiftedRuns& runs,
                                    std::uint32_t n, float* output) {
    const std::uint32_t centre = historyLength / 2;
    Float8 sum = MultiplyFloat8(BroadcastFloat8(taps[centre]), LoadAligned(runs.Run(centre) + n));
    for (std::uint32_t k = 0; k < centre; ++k)
        sum = AddTerm(sum, BroadcastFloat8(taps[k]), runs.Run(historyLength - k) + n, runs.Run(k) + n);
    StoreFloat8(output + n, sum);
}

// Output frames [n, n + 4 * 8), n a multiple of eight, written out vector by vector: the compiler
// keeps named variables in registers where it might leave an array in memory.
ZAVO_TARGET_AVX2 inline void RunGroup(const float* taps, std::uint32_t historyLength, const ShiftedRuns& runs,
                                      std::uint32_t n, float* output) {
    const std::uint32_t centre = historyLength / 2;
    const float* centreFrames = runs.Run(centre) + n;
    const Float8 centreTap = BroadcastFloat8(taps[centre]);
    Float8 sum0 = MultiplyFloat8(centreTap, LoadAligned(centreFrames));
    Float8 sum1 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + kLanes));
    Float8 sum2 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 2 * kLanes));
    Float8 sum3 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 3 * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float8 tap = BroadcastFloat8(taps[k]);
        const float* late = runs.Run(historyLength - k) + n;
        const float* early = runs.Run(k) + n;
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
                                          const float* window, std::uint32_t frames, float* output,
                                          FirShiftedWindows* shifted) {
    std::uint32_t n = 0;
    if (frames >= kLanes) {
        // The vector groups read the window up to frame historyLength + frames - 1.
        const ShiftedRuns runs(window, historyLength + frames, shifted);
        for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes) RunGroup(taps, historyLength, runs, n, output);
        for (; n + kLanes <= frames; n += kLanes) RunOne(taps, historyLength, runs, n, output);
    }
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
    EndFloat8Code();
}

}  // namespace refcomp
