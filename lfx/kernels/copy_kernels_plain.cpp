// The plain reference copies: one frame at a time, the channels in order.
#include "lfx/kernels/copy_kernels.h"

namespace {

// Instantiates the shared frame loops for 1 to 8 channels and picks the kernel for a channel
// count. A pick reads the selected instruction set's table and falls back to the SSE2 entry where
// that is null. The plain and SSE2 tables have no null entries, so counts 1 to 8 always yield a
// kernel.
template <std::size_t kChannels>
void DeinterleavePlain(float* const* planar, const float* source, std::size_t frames) {
    DeinterleaveFrames<kChannels>(planar, source, 0, frames);
}

template <std::size_t kChannels>
void InterleavePlain(float* destination, const float* const* planar, std::size_t frames) {
    InterleaveFrames<kChannels>(destination, planar, 0, frames);
}

}  // namespace

const CopyKernels kPlainCopyKernels = {
    {DeinterleavePlain<1>, DeinterleavePlain<2>, DeinterleavePlain<3>, DeinterleavePlain<4>, DeinterleavePlain<5>,
     DeinterleavePlain<6>, DeinterleavePlain<7>, DeinterleavePlain<8>},
    {InterleavePlain<1>, InterleavePlain<2>, InterleavePlain<3>, InterleavePlain<4>, InterleavePlain<5>,
     InterleavePlain<6>, InterleavePlain<7>, InterleavePlain<8>},
};

namespace {

constexpr const CopyKernels* kCopyKernelSets[kInstructionSetCount] = {&kPlainCopyKernels, &kSse2CopyKernels,
                                                                      &kAvx2CopyKernels};

}  // namespace

DeinterleaveKernel ActiveDeinterleaveKernel(std::uint32_t channels) {
    // Nothing checks channels here: 6 reads entry 5, while 0 would wrap far past the table.
    const DeinterleaveKernel kernel = SelectKernel(kCopyKernelSets)->deinterleave[channels - 1];
    return kernel != nullptr ? kernel : kSse2CopyKernels.deinterleave[channels - 1];
}

InterleaveKernel ActiveInterleaveKernel(std::uint32_t channels) {
    const InterleaveKernel kernel = SelectKernel(kCopyKernelSets)->interleave[channels - 1];
    // Each direction falls back by itself: with the AVX2 table, three channels deinterleave with
    // AVX2 but interleave with SSE2.
    return kernel != nullptr ? kernel : kSse2CopyKernels.interleave[channels - 1];
}
