// The direct path: when nothing in the chain can touch a piece (no component, the fade finished
// with nothing pending, not holding), the piece goes straight from the input buffer to the
// output buffer: one copy for the same layout, one pass that places the channels beside zeros
// for a wider layout, or one fused pass for a fold-down into pairs of output channels, with
// exactly the results the planar path gives. Real-time path: no allocation, no lock, no system
// call.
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

// The plan of the stream's layout, kept until the stream is locked again or the remixer's matrix
// changes; and whether the last full check let the direct path take the pieces that follow.
class DirectPath {
public:
    // Drops the plan; LockForProcess calls it once the channel maps are built, so the next piece
    // builds the plan of the new layout, and Initialize once it created the components.
    // Configuration time only.
    void Forget() {
        built_ = false;
        ready_ = nullptr;
    }

    // The plan the last full check cleared for the pieces that follow, or null. What the check
    // tests changes only when a planar piece runs (the fade's phases, the remixer's matrix), when
    // the stream is locked or initialized (Forget), or through the two requests a piece still
    // tests: the host's fade request and the fade controller's own restart. So a piece needs the
    // full check only when this is null.
    const DirectPlan* Ready() const { return ready_; }
    // A planar piece ran: the next piece checks again.
    void Suspend() { ready_ = nullptr; }
    // The full check cleared the plan; the block's header is left as the planar path leaves it
    // (present mask, rate), and a piece sets only its frame count from now on.
    void MarkReady(const DirectPlan* plan, float framesPerSecond, PlanarBlock* block) {
        ready_ = plan;
        block->presentMask = plan->resultMask;
        block->sampleRate = static_cast<std::uint32_t>(framesPerSecond);
    }

    // Whether the kept plan is the one for the locked layout and the remixer's matrix. Loads the
    // matrix as the chain's remix would; a different matrix than the plan was built with means
    // the plan must be built again.
    bool IsCurrent(std::uint32_t outputMask, ChannelRemixer* remixer) {
        if (!built_) return false;
        if (!plan_.remixes) return true;
        // The chain would load the matrix here if anything else had loaded another since.
        remixer->PrepareMatrix(outputMask, plan_.inputMask);
        return remixer->matrixGeneration == remixerGeneration_;
    }

    // The kept plan, or null when the layout pair has no direct kernel.
    const DirectPlan* Plan() const { return plan_.direct ? &plan_ : nullptr; }

    // Builds the plan of a layout (loading the remixer's matrix as the chain would) and keeps it.
    const DirectPlan* Rebuild(const DirectLayout& layout, ChannelRemixer* remixer, const PlanarBlock& block);

    // Runs one piece of frames frames through the plan with the active instruction set, which a
    // full check chose already. Inline, and for a copy a tail call into the kernel: at short
    // periods the call itself is a visible part of a piece's cost.
    static void Run(const DirectPlan& plan, const float* source, float* destination, std::uint32_t frames) {
        const DirectKernel kernel = SelectChosenKernel(plan.kernels);
        if (plan.remixes) {
            // The chain mixes under flush-to-zero; so does the fold, for the same results.
            ScopedFlushToZero flushToZero;
            kernel(plan, source, destination, frames);
            return;
        }
        kernel(plan, source, destination, frames);
    }

private:
    std::uint32_t remixerGeneration_ = 0;
    bool built_ = false;
    const DirectPlan* ready_ = nullptr;
    DirectPlan plan_ = {};
};
