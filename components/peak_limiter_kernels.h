// The limiter's per-sample steps that do not carry state from frame to frame, over whole blocks:
// the gain each frame needs (the detector), each frame's gain from the envelope's average, and the
// limited output sample (the gain applied to the delayed sample, and the final clamp). The envelope between them runs frame by frame in the limiter
// itself. Every version gives each frame exactly what the scalar steps below give it.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/cpu_features.h"

namespace refcomp {

constexpr float kLimiterCeiling = 0.89125094f;  // -1 dBFS

// The gain a frame needs to bring its peak to the ceiling, 1 when it is within. A NaN peak is
// never the peak: the detector's max keeps the larger of the others.
inline float NeededGain(float peak) { return peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f; }

// The final clamp: catches the rounding of the running sum and replaces a NaN with silence.
inline float LimitSample(float sample) {
    if (std::fabs(sample) <= kLimiterCeiling) return sample;
    if (std::isnan(sample)) return 0.0f;
    return std::copysign(kLimiterCeiling, sample);
}

// needed[i] = NeededGain(peak of frame i over the count channels), the peak the largest absolute
// value from 0 up as std::max takes it (a NaN sample leaves it unchanged).
using NeededGainsKernel = void (*)(float* const* channels, std::uint32_t count, std::uint32_t frames,
                                   float* needed);
// gains[i] = the float nearest sums[i] / window: the average of the envelope over the window.
using GainsKernel = void (*)(const double* sums, std::uint32_t window, std::uint32_t frames, float* gains);
// output[i] = LimitSample(delayed[i] * gains[i]).
using LimitKernel = void (*)(const float* delayed, const float* gains, std::uint32_t frames, float* output);

struct LimiterKernels {
    NeededGainsKernel neededGains;
    GainsKernel gains;
    LimitKernel limit;
};

// The frame-by-frame steps, for the vector versions' last frames.
inline float PeakOfFrame(float* const* channels, std::uint32_t count, std::uint32_t i) {
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < count; ++c) {
        const float magnitude = std::fabs(channels[c][i]);
        peak = peak < magnitude ? magnitude : peak;
    }
    return peak;
}

// Four (SSE2) or eight (AVX2) frames at a time; the gains two or four.
extern const LimiterKernels kLimiterKernelsSse2;
extern const LimiterKernels kLimiterKernelsAvx2;

}  // namespace refcomp
