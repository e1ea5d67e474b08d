// The plain reference loop, and the choice among the kernels.
#include "wave/pcm24_kernels.h"

namespace wave {

void DecodePcm24Plain(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = DecodePcm24Sample(bytes + 3 * i);
    }
}

Pcm24Kernel ActivePcm24Kernel() {
    static constexpr Pcm24Kernel kKernels[kInstructionSetCount] = {DecodePcm24Plain, DecodePcm24Sse2,
                                                                   DecodePcm24Avx2};
    return SelectKernel(kKernels);
}

}  // namespace wave
