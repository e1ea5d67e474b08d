// Channels through two biquad sections in series (the loudness stage's two shelves): every
// sample goes through the first section, is rounded to float, and goes through the second, with
// each channel's own states. Every version gives each channel exactly what RunBiquad gives it.
#pragma once

#include <cstdint>

#include "components/biquad.h"
#include "platform/cpu_features.h"

namespace refcomp {

struct CascadeChannel {
    float* samples;
    BiquadState* first;
    BiquadState* second;
};

// The version of the active instruction set; `frames` samples of each of `count` channels, in
// place.
void RunBiquadCascade(const BiquadCoefficients& first, const BiquadCoefficients& second,
                      const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames);

// The plain reference: channel by channel, sample by sample.
void RunBiquadCascadePlain(const BiquadCoefficients& first, const BiquadCoefficients& second,
                           const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames);
// Two channels per double vector, several vectors at once: a biquad's feedback makes each
// channel wait for its previous sample, so the time goes into latency that independent channels
// can fill. A last odd channel runs as in the plain version.
void RunBiquadCascadeSse2(const BiquadCoefficients& first, const BiquadCoefficients& second,
                          const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames);
// Four channels per AVX2 double vector, two vectors in flight, each group of four frames
// transposed in and out; the last one to three channels as in the SSE2 version.
ZAVO_TARGET_AVX2 void RunBiquadCascadeAvx2(const BiquadCoefficients& first, const BiquadCoefficients& second,
                                           const CascadeChannel* channels, std::uint32_t count,
                                           std::uint32_t frames);

}  // namespace refcomp
