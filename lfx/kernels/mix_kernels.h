// Column mixes of the channel remixer: one output channel as the sum of gain x input over its
// taps, in row order, starting from 0. Each tap count has its own kernel, so the taps' pointers
// and gains stay in registers; the plain loop, the SSE2 version and the AVX2 version of each give
// the same bits (same operations in the same order, each product added to the running sum as
// product + sum).
#pragma once

#include <cstdint>

#include "lfx/remix_tables.h"

// One input feeding an output column: the input's buffer and its gain.
struct MixTap {
    const float* input;
    float gain;
};

// out[i] = gain x input[i] + out[i] over the taps, for count frames from first, written to out.
// Every frame's inputs are read before its output is written, so out may be one of the inputs.
using MixKernel = void (*)(const MixTap* taps, std::uint32_t first, std::uint32_t count, float* out);

// The kernels of one instruction set, indexed by tap count 0 to 9 (0 writes zeros).
using MixKernelTable = MixKernel[kRemixRows];

extern const MixKernelTable kPlainMixKernels;
extern const MixKernelTable kSse2MixKernels;
extern const MixKernelTable kAvx2MixKernels;

// The table of the process's instruction set.
const MixKernel* ActiveMixKernels();
