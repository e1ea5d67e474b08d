// Conversion between stored samples and floats. Reading divides PCM by 2^(bits-1) and takes float
// as it is; writing clamps to [-1, 1] and rounds to the nearest PCM step of the valid bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/wave_format.h"

namespace wave {

// Decodes `samples` stored samples of `format` at `bytes` into `out`.
void DecodeSamples(const std::uint8_t* bytes, const WaveFormat& format, std::size_t samples,
                   float* out);

// Encodes `samples` floats from `in` as stored samples of `format` at `bytes`.
void EncodeSamples(const float* in, const WaveFormat& format, std::size_t samples,
                   std::uint8_t* bytes);

}  // namespace wave
