// FIR taps innermost over groups of frames held in AVX2 registers, every load an aligned one from
// the window's shifted copies. Every function here is compiled for AVX2 alone and runs only when
// the process dispatches to it.
#include "components/symmetric_fir.h"
#include "platform/simd_avx2.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kLanes = 8;
// Twelve sums in flight, with the tap and two terms fifteen of the sixteen vector registers: each
// tap's broadcast load is shared by twelve vectors of frames, so the loads come to little more
// than the two per term. The last groups of a block take four sums, then one.
constexpr std::uint32_t kWideGroup = 12;
constexpr std::uint32_t kGroup = 4;

ZAVO_TARGET_AVX2 inline Float8 LoadAligned(const float* source) { return _mm256_load_ps(source); }

// One tap pair's term added to the running sum of the frames at `late` and `early`.
ZAVO_TARGET_AVX2 inline Float8 AddTerm(Float8 sum, Float8 tap, const float* late, const float* early) {
    return AddFloat8(sum, MultiplyFloat8(tap, AddFloat8(LoadAligned(late), LoadAligned(early))));
}

// The window's runs of eight floats as aligned addresses: run m (floats m to m + 7) is in copy
// m % 8 at m - m % 8. Adding a multiple of eight to m adds it to the address. A window that starts
// on a 32-byte boundary is its own copy 0.
class ShiftedRuns {
public:
    ZAVO_TARGET_AVX2 ShiftedRuns(const float* window, std::uint32_t length, FirShiftedWindows* shifted)
        : copies_(shifted->Copies()), first_(copies_) {
        if (reinterpret_cast<std::uintptr_t>(window) % 32 == 0) first_ = window;
        for (std::uint32_t s = first_ == window ? 1 : 0; s < FirShiftedWindows::kCopies && s < length; ++s) {
            // Whole vectors only: a run that ends within the window starts a multiple of eight
            // into its copy and ends at most at the copy's last whole vector.
            Copy(window + s, (length - s) / kLanes * kLanes, copies_ + s * FirShiftedWindows::kStride);
        }
    }
    const float* Run(std::uint32_t m) const {
        const std::uint32_t copy = m % 8;
        return (copy == 0 ? first_ : copies_ + copy * FirShiftedWindows::kStride) + (m - copy);
    }

private:
    // count floats, a multiple of eight, four vectors at a time where it can.
    ZAVO_TARGET_AVX2 static void Copy(const float* from, std::uint32_t count, float* copy) {
        std::uint32_t i = 0;
        for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
            const Float8 a = LoadFloat8(from + i), b = LoadFloat8(from + i + kLanes);
            const Float8 c = LoadFloat8(from + i + 2 * kLanes), d = LoadFloat8(from + i + 3 * kLanes);
            _mm256_store_ps(copy + i, a);
            _mm256_store_ps(copy + i + kLanes, b);
            _mm256_store_ps(copy + i + 2 * kLanes, c);
            _mm256_store_ps(copy + i + 3 * kLanes, d);
        }
        for (; i < count; i += kLanes) _mm256_store_ps(copy + i, LoadFloat8(from + i));
    }

    float* copies_;
    const float* first_;  // copy 0: the window itself when it is aligned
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

// Output frames [n, n + 12 * 8), n a multiple of eight: 12 sums share each tap's broadcast and
// leave three of the sixteen vector registers for the tap and the terms.
ZAVO_TARGET_AVX2 inline void RunWideGroup(const float* taps, std::uint32_t historyLength, const ShiftedRuns& runs,
                                          std::uint32_t n, float* output) {
    const std::uint32_t centre = historyLength / 2;
    const float* centreFrames = runs.Run(centre) + n;
    const Float8 centreTap = BroadcastFloat8(taps[centre]);
    Float8 sum0 = MultiplyFloat8(centreTap, LoadAligned(centreFrames));
    Float8 sum1 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + kLanes));
    Float8 sum2 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 2 * kLanes));
    Float8 sum3 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 3 * kLanes));
    Float8 sum4 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 4 * kLanes));
    Float8 sum5 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 5 * kLanes));
    Float8 sum6 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 6 * kLanes));
    Float8 sum7 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 7 * kLanes));
    Float8 sum8 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 8 * kLanes));
    Float8 sum9 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 9 * kLanes));
    Float8 sum10 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 10 * kLanes));
    Float8 sum11 = MultiplyFloat8(centreTap, LoadAligned(centreFrames + 11 * kLanes));
    for (std::uint32_t k = 0; k < centre; ++k) {
        const Float8 tap = BroadcastFloat8(taps[k]);
        const float* late = runs.Run(historyLength - k) + n;
        const float* early = runs.Run(k) + n;
        sum0 = AddTerm(sum0, tap, late, early);
        sum1 = AddTerm(sum1, tap, late + kLanes, early + kLanes);
        sum2 = AddTerm(sum2, tap, late + 2 * kLanes, early + 2 * kLanes);
        sum3 = AddTerm(sum3, tap, late + 3 * kLanes, early + 3 * kLanes);
        sum4 = AddTerm(sum4, tap, late + 4 * kLanes, early + 4 * kLanes);
        sum5 = AddTerm(sum5, tap, late + 5 * kLanes, early + 5 * kLanes);
        sum6 = AddTerm(sum6, tap, late + 6 * kLanes, early + 6 * kLanes);
        sum7 = AddTerm(sum7, tap, late + 7 * kLanes, early + 7 * kLanes);
        sum8 = AddTerm(sum8, tap, late + 8 * kLanes, early + 8 * kLanes);
        sum9 = AddTerm(sum9, tap, late + 9 * kLanes, early + 9 * kLanes);
        sum10 = AddTerm(sum10, tap, late + 10 * kLanes, early + 10 * kLanes);
        sum11 = AddTerm(sum11, tap, late + 11 * kLanes, early + 11 * kLanes);
    }
    StoreFloat8(output + n, sum0);
    StoreFloat8(output + n + kLanes, sum1);
    StoreFloat8(output + n + 2 * kLanes, sum2);
    StoreFloat8(output + n + 3 * kLanes, sum3);
    StoreFloat8(output + n + 4 * kLanes, sum4);
    StoreFloat8(output + n + 5 * kLanes, sum5);
    StoreFloat8(output + n + 6 * kLanes, sum6);
    StoreFloat8(output + n + 7 * kLanes, sum7);
    StoreFloat8(output + n + 8 * kLanes, sum8);
    StoreFloat8(output + n + 9 * kLanes, sum9);
    StoreFloat8(output + n + 10 * kLanes, sum10);
    StoreFloat8(output + n + 11 * kLanes, sum11);
}

}  // namespace

ZAVO_TARGET_AVX2 void RunSymmetricFirAvx2(const float* taps, std::uint32_t historyLength,
                                          const float* window, std::uint32_t frames, float* output,
                                          FirShiftedWindows* shifted) {
    std::uint32_t n = 0;
    if (frames >= kLanes) {
        // The vector groups read the window up to frame historyLength + frames - 1.
        const ShiftedRuns runs(window, historyLength + frames, shifted);
        for (; n + kWideGroup * kLanes <= frames; n += kWideGroup * kLanes)
            RunWideGroup(taps, historyLength, runs, n, output);
        for (; n + kGroup * kLanes <= frames; n += kGroup * kLanes) RunGroup(taps, historyLength, runs, n, output);
        for (; n + kLanes <= frames; n += kLanes) RunOne(taps, historyLength, runs, n, output);
    }
    for (; n < frames; ++n) output[n] = SymmetricFirFrame(taps, historyLength, window, n);
    EndFloat8Code();
}

}  // namespace refcomp
