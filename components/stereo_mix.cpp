/*
 * Picks the mixing kernel for the active instruction set and supplies the scalar one, which calls
 * MixFrame once per output frame.
 */
#include "components/stereo_mix.h"


namespace refcomp {

void MixToStereo(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right) {
    using Kernel = void (*)(const MixInput*, std::uint32_t, std::uint32_t, float*, float*);
    // An instruction set added to the count without a kernel here would leave a null pointer in
    // the table.
    static constexpr Kernel kKernels[kInstructionSetCount] = {MixToStereoPlain, MixToStereoSse2, MixToStereoAvx2};
    SelectKernel(kKernels)(inputs, count, frames, left, right);
}

void MixToStereoPlain(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right) {
    for (std::uint32_t i = 0; i < frames; ++i) MixFrame(inputs, count, i, left, right);
}

}  // namespace refcomp
