// The direct path: when nothing in the chain can touch a piece (no component, the fade finished
// with nothing pending, not holding), the piece goes straight from the input buffer to the
// output buffer: one copy for the same layout, one pass that places the channels beside zeros
// for a wider layout, or one fused pass for a fold-down to stereo, with exactly the results the
// planar path gives. Real-time path: no allocation, no lock, no system call.
#pragma once

#include <cstdint>

#include "lfx/channel_remixer.h"
#include "lfx/direct_plan.h"
#include "lfx/fade_controller.h"
#include "lfx/planar_block.h"
#include "platform/cpu_features.h"
#include "platform/fpu.h"

// What a direct plan is built from: the stream's two layouts as the lock left them.
struct DirectLayout {
    std::uint32_t inChannels;
    std::uint32_t outChannels;
    std::uint32_t outputMask;
    ChannelMap inputMap;
    ChannelMap outputMap;
};

// What the channel maps are built from at lock: the plan of a stream is kept while these stay.
struct DirectLayoutKey {
    std::uint32_t inChannels;
    std::uint32_t inMask;
    std::uint32_t outChannels;
    std::uint32_t outMask;
};

// Whether the chain would leave a piece exactly as the deinterleave made it apart from the output
// remix: no component present, no fade request, no restart pending, the fade inactive and not in
// its hold (which configures the components and latches settings). Reads only state of the
// real-time thread and the request flag the chain itself reads.
inline bool ChainLeavesBlockAlone(bool anyComponent, std::uint32_t fadeRequested, const FadeController& fade) {
    return !anyComponent && fadeRequested == 0 && fade.IsSettled();
}

// Builds the plan of a layout: the deinterleave, the output remix the chain would make (loading
// the remixer's matrix as the chain would) and the interleave, per output channel.
DirectPlan BuildDirectPlan(const DirectLayout& layout, ChannelRemixer* remixer, const PlanarBlock& block);

// The plan of the stream's layout, kept until the layout or the remixer's matrix changes.
class DirectPath {
public:
    // The plan for the layout, or null when the layout pair has no direct kernel. Loads the
    // remixer's matrix as the chain's remix would. The plan is built again only when the key (the
    // formats the maps were built from) or the remixer's matrix changes.
    const DirectPlan* PlanFor(DirectLayoutKey key, const ChannelMap& inputMap, const ChannelMap& outputMap,
                              ChannelRemixer* remixer, const PlanarBlock& block) {
        if (built_ && key.inChannels == key_.inChannels && key.inMask == key_.inMask &&
            key.outChannels == key_.outChannels && key.outMask == key_.outMask) {
            if (!plan_.remixes) return plan_.direct ? &plan_ : nullptr;
            // The chain would load the matrix here if anything else had loaded another since.
            remixer->PrepareMatrix(key.outMask, plan_.inputMask);
            if (remixer->matrixGeneration == remixerGeneration_) return plan_.direct ? &plan_ : nullptr;
        }
        return Rebuild(key, inputMap, outputMap, remixer, block);
    }

    // Runs one piece of frames frames through the plan with the active instruction set, and
    // leaves the block's header (present mask, rate, frame count) as the planar path would.
    // Inline: at short periods the call itself is a visible part of a piece's cost.
    static void RunPiece(const DirectPlan& plan, const float* source, float* destination, std::uint32_t frames,
                         float framesPerSecond, PlanarBlock* block) {
        const DirectKernel kernel = SelectKernel(plan.kernels);
        if (plan.remixes) {
            // The chain mixes under flush-to-zero; so does the fold, for the same results.
            ScopedFlushToZero flushToZero;
            kernel(plan, source, destination, frames);
        } else {
            kernel(plan, source, destination, frames);
        }
        block->presentMask = plan.resultMask;
        block->sampleRate = static_cast<std::uint32_t>(framesPerSecond);
        block->frameCount = frames;
    }

private:
    // The key by value: a reference would make every piece store it before the check. Cold: it
    // runs once per layout, and the hint keeps its arguments' set-up off the per-piece path.
    [[gnu::cold]] const DirectPlan* Rebuild(DirectLayoutKey key, const ChannelMap& inputMap,
                                            const ChannelMap& outputMap, ChannelRemixer* remixer,
                                            const PlanarBlock& block);

    DirectLayoutKey key_ = {};
    std::uint32_t remixerGeneration_ = 0;
    bool built_ = false;
    DirectPlan plan_ = {};
};
