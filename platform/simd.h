// Four-lane float vectors for the real-time copy and mix loops, on baseline x86-64: SSE only,
// which every x86-64 processor has, and no wider instruction set. The loads, stores and lane
// moves copy bits exactly, and the multiply and add are the IEEE single-precision operations of
// the scalar code, lane by lane and under the same MXCSR rounding and flush-to-zero mode, so
// vector code built from them gives exactly the results of the plain loops it replaces.
#pragma once

#include <xmmintrin.h>

using Float4 = __m128;

// Memory access. Neither the engine's buffers nor the slot buffers promise 16-byte alignment, so
// every access is unaligned; on aligned addresses that costs nothing.
inline Float4 LoadFloat4(const float* source) { return _mm_loadu_ps(source); }
inline void StoreFloat4(float* destination, Float4 value) { _mm_storeu_ps(destination, value); }
// Stores lanes 0 and 1, or lanes 2 and 3, as two consecutive floats.
inline void StoreLowPair(float* destination, Float4 value) {
    _mm_storel_pi(reinterpret_cast<__m64*>(destination), value);
}
inline void StoreHighPair(float* destination, Float4 value) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(destination), value);
}

inline Float4 ZeroFloat4() { return _mm_setzero_ps(); }
inline Float4 BroadcastFloat4(float value) { return _mm_set1_ps(value); }

// Lane-wise a x b and a + b, each rounded once, as the scalar operations are.
inline Float4 MultiplyFloat4(Float4 a, Float4 b) { return _mm_mul_ps(a, b); }
inline Float4 AddFloat4(Float4 a, Float4 b) { return _mm_add_ps(a, b); }

// Lane moves, named by the lanes they return (a0 is lane 0 of a).
// [a0 a2 b0 b2]
inline Float4 EvenLanes(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
}
// [a1 a3 b1 b3]
inline Float4 OddLanes(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
// [a0 b0 a1 b1]
inline Float4 InterleaveLow(Float4 a, Float4 b) { return _mm_unpacklo_ps(a, b); }
// [a2 b2 a3 b3]
inline Float4 InterleaveHigh(Float4 a, Float4 b) { return _mm_unpackhi_ps(a, b); }
// [a0 a1 b0 b1]
inline Float4 LowPairs(Float4 a, Float4 b) { return _mm_movelh_ps(a, b); }
// [a2 a3 b2 b3]
inline Float4 HighPairs(Float4 a, Float4 b) { return _mm_movehl_ps(b, a); }
// [a2 a3 b0 b1]
inline Float4 HighPairThenLowPair(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2));
}
// [a0 a1 b2 b3]
inline Float4 LowPairThenHighPair(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0));
}

// Transposes a 4 x 4 block held as four rows: afterwards rows[i] lane k is what rows[k] lane i
// was.
inline void Transpose4(Float4 (&rows)[4]) {
    const Float4 t0 = InterleaveLow(rows[0], rows[1]);
    const Float4 t1 = InterleaveLow(rows[2], rows[3]);
    const Float4 t2 = InterleaveHigh(rows[0], rows[1]);
    const Float4 t3 = InterleaveHigh(rows[2], rows[3]);
    rows[0] = LowPairs(t0, t1);
    rows[1] = HighPairs(t0, t1);
    rows[2] = LowPairs(t2, t3);
    rows[3] = HighPairs(t2, t3);
}
