#include "components/biquad_cascade.h"

#include "platform/cpu_features.h"

namespace refcomp {

void RunBiquadCascade(const BiquadCoefficients& first, const BiquadCoefficients& second,
                      const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    using Kernel = void (*)(const BiquadCoefficients&, const BiquadCoefficients&, const CascadeChannel*,
                            std::uint32_t, std::uint32_t);
    // AVX2 runs the SSE2 kernel: with two vectors in flight it already takes about a fifth of
    // the plain loop's time for 7.1. Four channels per AVX2 vector, with the four-frame transposes
    // they need, measured under a tenth faster still, not worth a third version.
    static constexpr Kernel kKernels[kInstructionSetCount] = {RunBiquadCascadePlain, RunBiquadCascadeSse2,
                                                              RunBiquadCascadeSse2};
    SelectKernel(kKernels)(first, second, channels, count, frames);
}

void RunBiquadCascadePlain(const BiquadCoefficients& first, const BiquadCoefficients& second,
                           const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    for (std::uint32_t c = 0; c < count; ++c) {
        float* samples = channels[c].samples;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float lifted = RunBiquad(first, *channels[c].first, samples[i]);
            samples[i] = RunBiquad(second, *channels[c].second, lifted);
        }
    }
}

}  // namespace refcomp
