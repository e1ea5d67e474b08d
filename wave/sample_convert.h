// Conversion between stored samples and floats. Reading divides PCM by 2^(bits-1), as libsndfile
// and ffmpeg do, so the most negative step is -1 and the largest positive one rounds to 1 at 32
// bits; 8-bit PCM is unsigned around 128; float comes as it is (64-bit rounded to 32); A-law and
// mu-law expand to their 16-bit steps. Writing clamps to [-1, 1] and rounds to the nearest PCM step
// of the valid bits, optionally after adding triangular dither.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/wave_format.h"

namespace wave {

// Triangular (TPDF) dither of one step peak: the difference of two uniform values in [0, 1),
// from a small generator of fixed seed, so a run is repeatable.
class TpdfDither {
public:
    // A value in (-1, 1), in steps of the output.
    float Next();

private:
    float Uniform();
    std::uint32_t state_ = 0x9E3779B9u;
};

// True for the formats with a stored sample of at least 8 bits that the reader decodes.
bool IsDecodable(const WaveFormat& format);

// Decodes `samples` stored samples of `format` at `bytes` into `out`.
void DecodeSamples(const std::uint8_t* bytes, const WaveFormat& format, std::size_t samples,
                   float* out);

// Encodes `samples` floats from `in` as stored samples of `format` (16, 24 or 32-bit PCM, 32-bit
// float) at `bytes`. PCM gets `dither` added before rounding when it is not null.
void EncodeSamples(const float* in, const WaveFormat& format, std::size_t samples,
                   std::uint8_t* bytes, TpdfDither* dither = nullptr);

}  // namespace wave
