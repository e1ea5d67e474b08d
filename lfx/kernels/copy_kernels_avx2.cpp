// AVX2 copies: eight frames per step. A vector's low half holds frames j to j + 3 and its high
// half frames j + 4 to j + 7, so the SSE2 kernels' 4 x 4 transposes run in both halves at once and
// every planar store is eight consecutive samples. Every kernel clears the upper register halves
// before it returns into SSE code. Only the counts where this measured faster than SSE2 have a
// kernel here: from five channels on, the second pass over four channels (the SSE2 kernels' way
// of keeping four streams per cache set) costs more than the wider steps save, and interleaving
// three channels spills more than it gains.
#include <algorithm>

#include "lfx/kernels/copy_kernels.h"
#include "platform/simd_avx2.h"

namespace {

// Four floats at low into the low half, four at high into the high half, and back.
ZAVO_TARGET_AVX2 inline Float8 LoadHalves(const float* low, const float* high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}
ZAVO_TARGET_AVX2 inline void StoreLowHalf(float* low, Float8 value) {
    _mm_storeu_ps(low, _mm256_castps256_ps128(value));
}
ZAVO_TARGET_AVX2 inline void StoreHighHalf(float* high, Float8 value) {
    _mm_storeu_ps(high, _mm256_extractf128_ps(value, 1));
}

// A 4 x 4 transpose in each half: afterwards rows[i] lane k of a half is what rows[k] lane i was.
ZAVO_TARGET_AVX2 inline void Transpose4InHalves(Float8 (&rows)[4]) {
    const Float8 t0 = _mm256_unpacklo_ps(rows[0], rows[1]);
    const Float8 t1 = _mm256_unpacklo_ps(rows[2], rows[3]);
    const Float8 t2 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const Float8 t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    rows[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    rows[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    rows[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    rows[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// FC (or any single channel): the samples lie one after another already.
void DeinterleaveMono(float* const* planar, const float* source, std::size_t frames) {
    std::copy(source, source + frames, planar[0]);
}

void InterleaveMono(float* destination, const float* const* planar, std::size_t frames) {
    std::copy(planar[0], planar[0] + frames, destination);
}

// FL+FR interleaved -> FL, FR planar: the even and odd lanes of each half, then the 64-bit
// quarters put in frame order.
ZAVO_TARGET_AVX2 void DeinterleaveStereo(float* const* planar, const float* source, std::size_t frames) {
    float* const left = planar[0];
    float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float8 a = LoadFloat8(source + 2 * j), b = LoadFloat8(source + 2 * j + 8);
        const Float8 even = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // frames 0 1 4 5 2 3 6 7
        const Float8 odd = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        StoreFloat8(left + j, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(even), 0xD8)));
        StoreFloat8(right + j, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odd), 0xD8)));
    }
    EndFloat8Code();
    DeinterleaveFrames<2>(planar, source, j, frames);
}

// FL, FR planar -> FL+FR interleaved: the quarters put in the order the unpacks pair them.
ZAVO_TARGET_AVX2 void InterleaveStereo(float* destination, const float* const* planar, std::size_t frames) {
    const float* const left = planar[0];
    const float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float8 l = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(LoadFloat8(left + j)), 0xD8));
        const Float8 r = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(LoadFloat8(right + j)), 0xD8));
        StoreFloat8(destination + 2 * j, _mm256_unpacklo_ps(l, r));
        StoreFloat8(destination + 2 * j + 8, _mm256_unpackhi_ps(l, r));
    }
    EndFloat8Code();
    InterleaveFrames<2>(destination, planar, j, frames);
}

// Three interleaved channels -> three planar buffers. As in the SSE2 kernel each row of four
// floats takes the next frame's first sample along, so the loop stops while a frame follows the
// eight it moves.
ZAVO_TARGET_AVX2 void DeinterleaveThree(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    std::size_t j = 0;
    for (; j + 9 <= frames; j += 8) {
        const float* s = source + 3 * j;
        Float8 rows[4] = {LoadHalves(s, s + 12), LoadHalves(s + 3, s + 15), LoadHalves(s + 6, s + 18),
                          LoadHalves(s + 9, s + 21)};
        Transpose4InHalves(rows);
        StoreFloat8(p0 + j, rows[0]);
        StoreFloat8(p1 + j, rows[1]);
        StoreFloat8(p2 + j, rows[2]);
    }
    EndFloat8Code();
    DeinterleaveFrames<3>(planar, source, j, frames);
}

// Four of kChannels interleaved channels -> four planar buffers, eight frames per step: source
// points at the first of the four in frame 0. Returns the frames it moved.
template <std::size_t kChannels>
ZAVO_TARGET_AVX2 std::size_t DeinterleaveFourOf(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    float* const p3 = planar[3];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const float* s = source + kChannels * j;
        Float8 rows[4];
        for (std::size_t f = 0; f < 4; ++f) rows[f] = LoadHalves(s + kChannels * f, s + kChannels * (f + 4));
        Transpose4InHalves(rows);
        StoreFloat8(p0 + j, rows[0]);
        StoreFloat8(p1 + j, rows[1]);
        StoreFloat8(p2 + j, rows[2]);
        StoreFloat8(p3 + j, rows[3]);
    }
    return j;
}

// Four planar buffers -> four of kChannels interleaved channels, eight frames per step.
template <std::size_t kChannels>
ZAVO_TARGET_AVX2 std::size_t InterleaveFourOf(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p0 = planar[0];
    const float* const p1 = planar[1];
    const float* const p2 = planar[2];
    const float* const p3 = planar[3];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        Float8 rows[4] = {LoadFloat8(p0 + j), LoadFloat8(p1 + j), LoadFloat8(p2 + j), LoadFloat8(p3 + j)};
        Transpose4InHalves(rows);
        float* d = destination + kChannels * j;
        for (std::size_t f = 0; f < 4; ++f) {
            StoreLowHalf(d + kChannels * f, rows[f]);
            StoreHighHalf(d + kChannels * (f + 4), rows[f]);
        }
    }
    return j;
}

// Four interleaved channels (quad, or the front three and back center).
ZAVO_TARGET_AVX2 void DeinterleaveFour(float* const* planar, const float* source, std::size_t frames) {
    const std::size_t done = DeinterleaveFourOf<4>(planar, source, frames);
    EndFloat8Code();
    DeinterleaveFrames<4>(planar, source, done, frames);
}

ZAVO_TARGET_AVX2 void InterleaveFour(float* destination, const float* const* planar, std::size_t frames) {
    const std::size_t done = InterleaveFourOf<4>(destination, planar, frames);
    EndFloat8Code();
    InterleaveFrames<4>(destination, planar, done, frames);
}

}  // namespace

const CopyKernels kAvx2CopyKernels = {
    {DeinterleaveMono, DeinterleaveStereo, DeinterleaveThree, DeinterleaveFour, nullptr, nullptr, nullptr, nullptr},
    {InterleaveMono, InterleaveStereo, nullptr, InterleaveFour, nullptr, nullptr, nullptr, nullptr},
};
