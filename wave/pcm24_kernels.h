// The decoding of 24-bit PCM, the commonest studio format and the one whose three-byte samples
// the compiler cannot vectorize by itself. One kernel per instruction set; every kernel gives the
// plain loop's floats bit for bit: a 24-bit integer converts to float exactly, and scaling by a
// power of two is exact.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"

namespace wave {

using Pcm24Kernel = void (*)(const std::uint8_t* bytes, std::size_t samples, float* out);

inline constexpr float kPcm24Scale = 8388608.0f;

// The three little-endian bytes at the top of a 32-bit word, then an arithmetic shift down: the
// sign extends without a branch. The plain loop's step and the vector kernels' tail.
inline float DecodePcm24Sample(const std::uint8_t* p) {
    const std::uint32_t top = (std::uint32_t{p[0]} << 8) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 24);
    return static_cast<float>(static_cast<std::int32_t>(top) >> 8) / kPcm24Scale;
}

void DecodePcm24Plain(const std::uint8_t* bytes, std::size_t samples, float* out);
void DecodePcm24Sse2(const std::uint8_t* bytes, std::size_t samples, float* out);
void DecodePcm24Avx2(const std::uint8_t* bytes, std::size_t samples, float* out);

// The kernel of the process's instruction set.
Pcm24Kernel ActivePcm24Kernel();

}  // namespace wave
