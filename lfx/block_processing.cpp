// APOProcess: the engine's real-time entry. No lock, no allocation, no system call, no wait.
#include "lfx/block_io.h"
#include "lfx/lfx_apo.h"

// Checked afresh for every piece: the fade or a request can change between pieces, and the
// chain's own tests decide with the same state. Inline: at short periods the call is a visible
// part of a piece's cost.
inline const DirectPlan* CLfxApo::DirectPlanForPiece() {
    const bool anyComponent = (components[0].processor != nullptr) | (components[1].processor != nullptr) |
                              (components[2].processor != nullptr) | (components[3].processor != nullptr) |
                              (components[4].processor != nullptr) | (components[5].processor != nullptr);
    if (!ChainLeavesBlockAlone(anyComponent, fadeRequested.load(std::memory_order_relaxed), fade)) return nullptr;
    if (directPath.IsCurrent(outputFormat.dwChannelMask, &outputRemixer)) return directPath.Plan();
    return RebuildDirectPlan();
}

// Once per lock, and again whenever the remixer's matrix changed under the plan.
const DirectPlan* CLfxApo::RebuildDirectPlan() {
    const DirectLayout layout = {inputFormat.dwSamplesPerFrame, outputFormat.dwSamplesPerFrame,
                                 outputFormat.dwChannelMask, inputMap, outputMap};
    return directPath.Rebuild(layout, &outputRemixer, block);
}

void CLfxApo::RunPlanarPiece(const float* source, float* destination, std::uint32_t frames) {
    DeinterleaveInput(&block, inputMap, source, inputFormat.dwSamplesPerFrame, frames, inputFormat.fFramesPerSecond);
    RunEffectChain();
    InterleaveOutput(block, outputMap, destination, outputFormat.dwSamplesPerFrame);
}

// The direct path when nothing can touch the piece, the planar path otherwise.
inline void CLfxApo::RunPiece(const float* source, float* destination, std::uint32_t frames) {
    if (const DirectPlan* plan = DirectPlanForPiece()) {
        DirectPath::RunPiece(*plan, source, destination, frames, inputFormat.fFramesPerSecond, &block);
    } else {
        RunPlanarPiece(source, destination, frames);
    }
}

void CLfxApo::APOProcess(UINT32, APO_CONNECTION_PROPERTY** ppInputConnections, UINT32 u32NumOutputConnections,
                         APO_CONNECTION_PROPERTY** ppOutputConnections) {
    const APO_CONNECTION_PROPERTY* input = ppInputConnections[0];
    const std::uint32_t flags = input->u32BufferFlags;
    if (flags == BUFFER_SILENT) {
        // Nothing runs, so no component, delay line or fade advances over silence. Without an
        // output connection there is nothing to report into.
        if (u32NumOutputConnections == 0) return;
        ppOutputConnections[0]->u32ValidFrameCount = input->u32ValidFrameCount;
        ppOutputConnections[0]->u32BufferFlags = input->u32BufferFlags;
        return;
    }
    if (flags != BUFFER_VALID || u32NumOutputConnections == 0) return;

    APO_CONNECTION_PROPERTY* output = ppOutputConnections[0];
    const float* source = reinterpret_cast<const float*>(input->pBuffer);
    float* destination = reinterpret_cast<float*>(output->pBuffer);
    const std::uint32_t frames = input->u32ValidFrameCount;
    if (frames > kMaxBlockFrames) {
        const std::uint32_t inChannels = inputFormat.dwSamplesPerFrame;
        const std::uint32_t outChannels = outputFormat.dwSamplesPerFrame;
        for (std::uint32_t offset = 0; offset < frames; offset += kMaxBlockFrames) {
            const std::uint32_t n = frames - offset < kMaxBlockFrames ? frames - offset : kMaxBlockFrames;
            RunPiece(source + std::size_t{offset} * inChannels, destination + std::size_t{offset} * outChannels, n);
        }
    } else if (frames != 0) {
        // Every usual period is one piece: no offsets to carry. An empty period runs no piece, so
        // it neither takes a pending fade request nor configures in the hold.
        RunPiece(source, destination, frames);
    }
    output->u32ValidFrameCount = input->u32ValidFrameCount;
    output->u32BufferFlags = input->u32BufferFlags;
}
