// APOProcess: the engine's real-time entry. No lock, no allocation, no system call, no wait.
#include "lfx/block_io.h"
#include "lfx/lfx_apo.h"

// The full check, made whenever the direct path is not cleared: the fade or a request can change
// between pieces, and the chain's own tests decide with the same state.
const DirectPlan* CLfxApo::DirectPlanForPiece() {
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
    // The chain may move the fade on or load another remix matrix: the next piece checks again.
    directPath.Suspend();
    DeinterleaveInput(&block, inputMap, source, inputFormat.dwSamplesPerFrame, frames, inputFormat.fFramesPerSecond);
    RunEffectChain();
    InterleaveOutput(block, outputMap, destination, outputFormat.dwSamplesPerFrame);
}

// A piece the direct path is not cleared for: the full check, and the direct path cleared from
// then on, or the planar path. Out of line, so the usual piece's code stays short.
void CLfxApo::RunCheckedPiece(const float* source, float* destination, std::uint32_t frames) {
    if (const DirectPlan* plan = DirectPlanForPiece()) {
        ActiveInstructionSet();  // chosen now, so the cleared pieces need not ask
        directPath.MarkReady(plan, inputFormat.fFramesPerSecond, &block);
        block.frameCount = frames;
        DirectPath::Run(*plan, source, destination, frames);
    } else {
        RunPlanarPiece(source, destination, frames);
    }
}

// The direct path when it is cleared and no request came since, the full check otherwise.
inline void CLfxApo::RunPiece(const float* source, float* destination, std::uint32_t frames) {
    const DirectPlan* plan = directPath.Ready();
    if (plan != nullptr && (fadeRequested.load(std::memory_order_relaxed) | fade.restartPending) == 0) {
        block.frameCount = frames;
        DirectPath::Run(*plan, source, destination, frames);
        return;
    }
    RunCheckedPiece(source, destination, frames);
}

// Periods longer than the block: one piece per kMaxBlockFrames frames.
void CLfxApo::RunPieces(const float* source, float* destination, std::uint32_t frames) {
    const std::uint32_t inChannels = inputFormat.dwSamplesPerFrame;
    const std::uint32_t outChannels = outputFormat.dwSamplesPerFrame;
    for (std::uint32_t offset = 0; offset < frames; offset += kMaxBlockFrames) {
        const std::uint32_t n = frames - offset < kMaxBlockFrames ? frames - offset : kMaxBlockFrames;
        RunPiece(source + std::size_t{offset} * inChannels, destination + std::size_t{offset} * outChannels, n);
    }
}

void CLfxApo::APOProcess(UINT32, APO_CONNECTION_PROPERTY** ppInputConnections, UINT32 u32NumOutputConnections,
                         APO_CONNECTION_PROPERTY** ppOutputConnections) {
    const APO_CONNECTION_PROPERTY* input = ppInputConnections[0];
    const std::uint32_t flags = input->u32BufferFlags;
    if (flags != BUFFER_VALID || u32NumOutputConnections == 0) {
        // Silence runs nothing, so no component, delay line or fade advances over it; an invalid
        // buffer or a missing output connection leaves everything alone.
        if (flags != BUFFER_SILENT || u32NumOutputConnections == 0) return;
        ppOutputConnections[0]->u32ValidFrameCount = input->u32ValidFrameCount;
        ppOutputConnections[0]->u32BufferFlags = BUFFER_SILENT;
        return;
    }
    APO_CONNECTION_PROPERTY* output = ppOutputConnections[0];
    const float* source = reinterpret_cast<const float*>(input->pBuffer);
    float* destination = reinterpret_cast<float*>(output->pBuffer);
    const std::uint32_t frames = input->u32ValidFrameCount;
    // The output's header first: nothing in the piece reads it, and the usual piece then ends in
    // its kernel.
    output->u32ValidFrameCount = frames;
    output->u32BufferFlags = BUFFER_VALID;
    if (frames - 1 < kMaxBlockFrames) {
        // Every usual period is one piece: no offsets to carry.
        RunPiece(source, destination, frames);
    } else if (frames != 0) {
        RunPieces(source, destination, frames);
    }
    // An empty period runs no piece, so it neither takes a pending fade request nor configures in
    // the hold.
}
