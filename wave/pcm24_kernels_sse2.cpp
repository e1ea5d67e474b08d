// SSE2 decoding, four samples per step. SSE2 has no byte shuffle, but it shifts a whole register
// by bytes: shifted left by k + 1 bytes, sample k's three bytes land at the top of 32-bit lane k,
// and a mask keeps just them. The four masked copies together hold the four samples.
#include <emmintrin.h>

#include "wave/pcm24_kernels.h"

namespace wave {

void DecodePcm24Sse2(const std::uint8_t* bytes, std::size_t samples, float* out) {
    const __m128i top0 = _mm_setr_epi32(static_cast<int>(0xFFFFFF00u), 0, 0, 0);
    const __m128i top1 = _mm_setr_epi32(0, static_cast<int>(0xFFFFFF00u), 0, 0);
    const __m128i top2 = _mm_setr_epi32(0, 0, static_cast<int>(0xFFFFFF00u), 0);
    const __m128i top3 = _mm_setr_epi32(0, 0, 0, static_cast<int>(0xFFFFFF00u));
    const __m128 scale = _mm_set1_ps(1.0f / kPcm24Scale);
    std::size_t i = 0;
    // Each step loads 16 bytes for the 12 it decodes, so it stops while those 16 are the input's.
    for (; i + 6 <= samples; i += 4) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 3 * i));
        const __m128i lanes = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(raw, 1), top0), _mm_and_si128(_mm_slli_si128(raw, 2), top1)),
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(raw, 3), top2), _mm_and_si128(_mm_slli_si128(raw, 4), top3)));
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(lanes, 8)), scale));
    }
    for (; i < samples; ++i) {
        out[i] = DecodePcm24Sample(bytes + 3 * i);
    }
}

}  // namespace wave
