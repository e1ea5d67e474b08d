// The limiter's detector and clamp eight frames at a time. Compiled for AVX2 alone; runs only
// when the process dispatches to it, and clears the upper register halves before it returns.
#include <immintrin.h>

#include "components/peak_limiter_kernels.h"

namespace refcomp {

namespace {

// |x|: the sign bit cleared, as std::fabs clears it (NaNs included).
ZAVO_TARGET_AVX2 inline __m256 Magnitude(__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }

ZAVO_TARGET_AVX2 void NeededGains(float* const* channels, std::uint32_t count, std::uint32_t frames, float* needed) {
    const __m256 ceiling = _mm256_set1_ps(kLimiterCeiling);
    std::uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __m256 peak = _mm256_setzero_ps();
        // maxps(m, peak) is m > peak ? m : peak, which is std::max(peak, m): a NaN m leaves the peak.
        for (std::uint32_t c = 0; c < count; ++c)
            peak = _mm256_max_ps(Magnitude(_mm256_loadu_ps(channels[c] + i)), peak);
        const __m256 loud = _mm256_cmp_ps(peak, ceiling, _CMP_GT_OQ);
        _mm256_storeu_ps(needed + i, _mm256_blendv_ps(_mm256_set1_ps(1.0f), _mm256_div_ps(ceiling, peak), loud));
    }
    _mm256_zeroupper();
    for (; i < frames; ++i) needed[i] = NeededGain(PeakOfFrame(channels, count, i));
}

ZAVO_TARGET_AVX2 void Gains(const double* sums, std::uint32_t window, std::uint32_t frames, float* gains) {
    const double length = window;
    const __m256d divisor = _mm256_set1_pd(length);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
        _mm_storeu_ps(gains + i, _mm256_cvtpd_ps(_mm256_div_pd(_mm256_loadu_pd(sums + i), divisor)));
    _mm256_zeroupper();
    for (; i < frames; ++i) gains[i] = static_cast<float>(sums[i] / length);
}

ZAVO_TARGET_AVX2 void Limit(const float* delayed, const float* gains, std::uint32_t frames, float* output) {
    const __m256 ceiling = _mm256_set1_ps(kLimiterCeiling);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    std::uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 sample = _mm256_mul_ps(_mm256_loadu_ps(delayed + i), _mm256_loadu_ps(gains + i));
        const __m256 within = _mm256_cmp_ps(Magnitude(sample), ceiling, _CMP_LE_OQ);  // false for NaN
        const __m256 number = _mm256_cmp_ps(sample, sample, _CMP_ORD_Q);
        // Beyond the ceiling: the ceiling with the sample's sign; a NaN: +0.
        const __m256 clamped = _mm256_and_ps(number, _mm256_or_ps(ceiling, _mm256_and_ps(sign, sample)));
        _mm256_storeu_ps(output + i, _mm256_blendv_ps(clamped, sample, within));
    }
    _mm256_zeroupper();
    for (; i < frames; ++i) output[i] = LimitSample(delayed[i] * gains[i]);
}

}  // namespace

const LimiterKernels kLimiterKernelsAvx2 = {NeededGains, Gains, Limit};

}  // namespace refcomp
