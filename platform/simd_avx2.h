// Eight-lane float vectors for the AVX2 kernels. Like simd.h, every operation is the IEEE
// single-precision operation of the scalar code lane by lane (no fused multiply-add), so an AVX2
// kernel built from them gives the results of the SSE2 and plain loops bit for bit.
//
// Each function is compiled for AVX2 alone (ZAVO_TARGET_AVX2); the file raises nobody's baseline.
// Only kernels that run after ActiveInstructionSet() said kAvx2 may call them, and each such
// kernel ends with EndFloat8Code() before it returns into SSE code.
#pragma once

#include <immintrin.h>

#include "platform/cpu_features.h"

using Float8 = __m256;

// Unaligned, as in simd.h: no buffer promises 32-byte alignment.
ZAVO_TARGET_AVX2 inline Float8 LoadFloat8(const float* source) { return _mm256_loadu_ps(source); }
ZAVO_TARGET_AVX2 inline void StoreFloat8(float* destination, Float8 value) {
    _mm256_storeu_ps(destination, value);
}
// Four floats at low into the low half, four at high into the high half.
ZAVO_TARGET_AVX2 inline Float8 LoadHalves(const float* low, const float* high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}
ZAVO_TARGET_AVX2 inline Float8 ZeroFloat8() { return _mm256_setzero_ps(); }
ZAVO_TARGET_AVX2 inline Float8 BroadcastFloat8(float value) { return _mm256_set1_ps(value); }
ZAVO_TARGET_AVX2 inline Float8 MultiplyFloat8(Float8 a, Float8 b) { return _mm256_mul_ps(a, b); }
ZAVO_TARGET_AVX2 inline Float8 AddFloat8(Float8 a, Float8 b) { return _mm256_add_ps(a, b); }

// Clears the upper halves of the vector registers (vzeroupper). While they are dirty, every
// later SSE instruction pays for the mixed state, several times slower on many processors.
ZAVO_TARGET_AVX2 inline void EndFloat8Code() { _mm256_zeroupper(); }
