// The copies of the entry path: interleaved frames into planar buffers and back, one kernel per
// channel count from 1 to 8, each written for exactly its count. planar[c] is the buffer of
// interleaved channel c. Where two input channels share a buffer, the later channel is what the
// buffer keeps, as with the reference loop. Pure moves, so every version gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu_features.h"

using DeinterleaveKernel = void (*)(float* const* planar, const float* source, std::size_t frames);
using InterleaveKernel = void (*)(float* destination, const float* const* planar, std::size_t frames);

constexpr std::uint32_t kCopyKernelChannels = 8;

// One row per instruction set; entry c - 1 is the kernel for c channels. The AVX2 row is null
// where an AVX2 kernel does not pay, and those counts run the SSE2 kernel.
struct CopyKernels {
    DeinterleaveKernel deinterleave[kCopyKernelChannels];
    InterleaveKernel interleave[kCopyKernelChannels];
};

extern const CopyKernels kPlainCopyKernels;
extern const CopyKernels kSse2CopyKernels;
extern const CopyKernels kAvx2CopyKernels;

// The kernels of the process's instruction set for channels channels (1 to 8).
DeinterleaveKernel ActiveDeinterleaveKernel(std::uint32_t channels);
InterleaveKernel ActiveInterleaveKernel(std::uint32_t channels);

// The frames from first on, one frame at a time, the channels in order: the plain kernels and the
// vector kernels' tails.
template <std::size_t kChannels>
void DeinterleaveFrames(float* const* planar, const float* source, std::size_t first, std::size_t frames) {
    for (std::size_t j = first; j < frames; ++j)
        for (std::size_t c = 0; c < kChannels; ++c) planar[c][j] = source[j * kChannels + c];
}

template <std::size_t kChannels>
void InterleaveFrames(float* destination, const float* const* planar, std::size_t first, std::size_t frames) {
    for (std::size_t j = first; j < frames; ++j)
        for (std::size_t c = 0; c < kChannels; ++c) destination[j * kChannels + c] = planar[c][j];
}
