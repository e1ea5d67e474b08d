/*
 * Sends a block of channels through two biquad sections in series, either by handing it to the
 * kernel picked for the processor or by the scalar loop that the SSE2 kernel also uses for a
 * leftover channel.
 */
#include "components/biquad_cascade.h"

#include "platform/cpu_features.h"

namespace refcomp {

void RunBiquadCascade(const BiquadCoefficients& first, const BiquadCoefficients& second,
                      const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    using Kernel = void (*)(const BiquadCoefficients&, const BiquadCoefficients&, const CascadeChannel*,
                            std::uint32_t, std::uint32_t);
    // A missing entry would still compile and leave a null pointer here.
    static constexpr Kernel kKernels[kInstructionSetCount] = {RunBiquadCascadePlain, RunBiquadCascadeSse2,
                                                              RunBiquadCascadeAvx2};
    SelectKernel(kKernels)(first, second, channels, count, frames);
}

void RunBiquadCascadePlain(const BiquadCoefficients& first, const BiquadCoefficients& second,
                           const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    for (std::uint32_t c = 0; c < count; ++c) {
        float* samples = channels[c].samples;
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Stays a float: the vector kernels round at this same point, so keeping a double
            // would make results differ between instruction sets.
            const float lifted = RunBiquad(first, *channels[c].first, samples[i]);
            samples[i] = RunBiquad(second, *channels[c].second, lifted);
        }
    }
}

}  // namespace refcomp
