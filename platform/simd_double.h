// Two-lane double vectors (SSE2, baseline x86-64) for filters whose state is kept in double: two
// channels side by side, one per lane. Each operation is the scalar IEEE double operation lane by
// lane, and the conversions to and from float round as the scalar conversions do, under the same
// MXCSR mode, so a two-channel kernel gives each channel exactly what the plain loop gives it.
#pragma once

#include <emmintrin.h>

using Double2 = __m128d;

inline Double2 BroadcastDouble2(double value) { return _mm_set1_pd(value); }
// [first, second]
inline Double2 PairDouble2(double first, double second) { return _mm_set_pd(second, first); }
inline double FirstLane(Double2 value) { return _mm_cvtsd_f64(value); }
inline double SecondLane(Double2 value) { return _mm_cvtsd_f64(_mm_unpackhi_pd(value, value)); }

inline Double2 MultiplyDouble2(Double2 a, Double2 b) { return _mm_mul_pd(a, b); }
inline Double2 AddDouble2(Double2 a, Double2 b) { return _mm_add_pd(a, b); }
inline Double2 SubtractDouble2(Double2 a, Double2 b) { return _mm_sub_pd(a, b); }

// Widens first[0] and second[0] into [first, second]; exact, as float to double always is.
inline Double2 LoadFloatPair(const float* first, const float* second) {
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(first), _mm_load_ss(second)));
}
// Rounds both lanes to float and stores lane 0 at *first, lane 1 at *second.
inline void StoreFloatPair(float* first, float* second, Double2 value) {
    const __m128 narrow = _mm_cvtpd_ps(value);
    _mm_store_ss(first, narrow);
    _mm_store_ss(second, _mm_shuffle_ps(narrow, narrow, _MM_SHUFFLE(1, 1, 1, 1)));
}

// Rounds both lanes to float and widens them back: what storing a double result in a float
// variable and reading it as double again does to each lane.
inline Double2 RoundToFloat(Double2 value) { return _mm_cvtps_pd(_mm_cvtpd_ps(value)); }
