// AVX2 decoding, eight samples per step: twelve bytes into each 128-bit half, and one byte shuffle
// puts every sample's three bytes at the top of its 32-bit lane with a zero byte below.
#include <immintrin.h>

#include "wave/pcm24_kernels.h"

namespace wave {

ZAVO_TARGET_AVX2 void DecodePcm24Avx2(const std::uint8_t* bytes, std::size_t samples, float* out) {
    const __m256i toTop = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11,  //
                                           -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    const __m256 scale = _mm256_set1_ps(1.0f / kPcm24Scale);
    std::size_t i = 0;
    // The high half's load reads 16 bytes from byte 12, so a step needs 28 bytes of input.
    for (; i + 10 <= samples; i += 8) {
        const std::uint8_t* p = bytes + 3 * i;
        const __m256i raw = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i lanes = _mm256_shuffle_epi8(raw, toTop);
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(lanes, 8)), scale));
    }
    _mm256_zeroupper();
    for (; i < samples; ++i) {
        out[i] = DecodePcm24Sample(bytes + 3 * i);
    }
}

}  // namespace wave
