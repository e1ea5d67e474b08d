// Flush-to-zero for the span of a scope: saves MXCSR, sets FZ (bit 15), restores on exit.
// Denormals-are-zero (bit 6) is left as the caller had it.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

constexpr std::uint32_t kMxcsrFlushToZero = 0x8000;

class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kMxcsrFlushToZero); }
    ~ScopedFlushToZero() { _mm_setcsr(saved_); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    unsigned int saved_;
};
