// The limiter's detector and clamp four frames at a time.
#include <emmintrin.h>

#include "components/peak_limiter_kernels.h"

namespace refcomp {

namespace {

// |x|: the sign bit cleared, as std::fabs clears it (NaNs included).
inline __m128 Magnitude(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

// Where the mask is set a, elsewhere b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

void NeededGains(float* const* channels, std::uint32_t count, std::uint32_t frames, float* needed) {
    const __m128 ceiling = _mm_set1_ps(kLimiterCeiling);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        __m128 peak = _mm_setzero_ps();
        // maxps(m, peak) is m > peak ? m : peak, which is std::max(peak, m): a NaN m leaves the peak.
        for (std::uint32_t c = 0; c < count; ++c) peak = _mm_max_ps(Magnitude(_mm_loadu_ps(channels[c] + i)), peak);
        const __m128 loud = _mm_cmpgt_ps(peak, ceiling);
        _mm_storeu_ps(needed + i, Select(loud, _mm_div_ps(ceiling, peak), _mm_set1_ps(1.0f)));
    }
    for (; i < frames; ++i) needed[i] = NeededGain(PeakOfFrame(channels, count, i));
}

void Gains(const double* sums, std::uint32_t window, std::uint32_t frames, float* gains) {
    const double length = window;
    const __m128d divisor = _mm_set1_pd(length);
    std::uint32_t i = 0;
    for (; i + 2 <= frames; i += 2)
        _mm_storel_pi(reinterpret_cast<__m64*>(gains + i), _mm_cvtpd_ps(_mm_div_pd(_mm_loadu_pd(sums + i), divisor)));
    for (; i < frames; ++i) gains[i] = static_cast<float>(sums[i] / length);
}

void Limit(const float* delayed, const float* gains, std::uint32_t frames, float* output) {
    const __m128 ceiling = _mm_set1_ps(kLimiterCeiling);
    const __m128 sign = _mm_set1_ps(-0.0f);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 sample = _mm_mul_ps(_mm_loadu_ps(delayed + i), _mm_loadu_ps(gains + i));
        const __m128 within = _mm_cmple_ps(Magnitude(sample), ceiling);  // false for NaN
        const __m128 number = _mm_cmpord_ps(sample, sample);
        // Beyond the ceiling: the ceiling with the sample's sign; a NaN: +0.
        const __m128 clamped = _mm_and_ps(number, _mm_or_ps(ceiling, _mm_and_ps(sign, sample)));
        _mm_storeu_ps(output + i, Select(within, sample, clamped));
    }
    for (; i < frames; ++i) output[i] = LimitSample(delayed[i] * gains[i]);
}

}  // namespace

const LimiterKernels kLimiterKernelsSse2 = {NeededGains, Gains, Limit};

}  // namespace refcomp
