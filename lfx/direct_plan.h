// The direct path's plan: what one piece does when nothing in the chain can touch the block, as
// interleaved input channel -> interleaved output channel steps, so the piece can go straight
// from the input buffer to the output buffer without the planar block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lfx/planar_block.h"
#include "lfx/remix_tables.h"
#include "platform/cpu_features.h"

// What one interleaved output channel gets.
enum class DirectOutputKind : std::uint32_t {
    kUntouched,  // no slot: the output buffer keeps what it held
    kZero,       // a slot that carries no signal: 0.0
    kCopy,       // the input channel taps[0].channel, copied bit for bit
    kMix,        // sum = gain x input + sum over the taps in row order, from 0 (the remixer's order)
};

struct DirectTap {
    std::uint32_t channel;  // interleaved input channel
    float gain;
};

struct DirectOutput {
    DirectOutputKind kind;
    std::uint32_t tapCount;
    DirectTap taps[kRemixRows - 1];
};

struct DirectPlan;

// Runs a plan over frames interleaved frames of source into destination.
using DirectKernel = void (*)(const DirectPlan& plan, const float* source, float* destination,
                              std::size_t frames);
// A kernel for each instruction set, in the order of InstructionSet.
using DirectKernelTable = DirectKernel[kInstructionSetCount];

struct DirectPlan {
    std::uint32_t inChannels;   // interleaved input stride
    std::uint32_t outChannels;  // interleaved output stride
    std::uint32_t outputCount;  // output channels with a step: at most kSlotCount
    DirectOutput outputs[kSlotCount];
    // presentMask after the deinterleave, and after the chain (the remix, if any).
    std::uint32_t inputMask;
    std::uint32_t resultMask;
    bool remixes;
    // Whether the layout pair has direct kernels; without them the piece takes the planar path.
    bool direct;
    // The plan's kernel for each instruction set.
    DirectKernelTable kernels;
};

// The plain reference loop of every plan: one frame at a time, the output channels in order.
void RunDirectPlanReference(const DirectPlan& plan, const float* source, float* destination, std::size_t frames);
