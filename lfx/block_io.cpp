#include "lfx/block_io.h"

#include <algorithm>
#include <cstddef>

#include "lfx/kernels/copy_kernels.h"

namespace {

bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount); }

std::uint32_t SlotBit(std::int32_t slot) { return 1u << SpeakerSlotPositions[slot]; }

// What an output channel whose slot carries no signal is written from.
constexpr float kSilence[kMaxBlockFrames] = {};

// The slot buffer that interleaved channel c goes to, or null when the channel has no slot.
float* InputChannel(const PlanarBlock& block, const ChannelMap& map, std::uint32_t c) {
    const std::int32_t slot = map.slot[c];
    if (!IsSlot(slot)) return nullptr;
    return block.channels[SpeakerSlotPositions[slot]];
}

// The samples interleaved channel c takes from its slot: the slot's buffer when the slot's bit is
// present, otherwise null, which stands for silence. Only meaningful when the channel has a slot.
const float* OutputChannel(const PlanarBlock& block, const ChannelMap& map, std::uint32_t c) {
    const std::int32_t slot = map.slot[c];
    if (!IsSlot(slot) || (block.presentMask & SlotBit(slot)) == 0) return nullptr;
    return block.channels[SpeakerSlotPositions[slot]];
}

void FinishInput(PlanarBlock* block, std::uint32_t frameCount, float framesPerSecond) {
    block->sampleRate = static_cast<std::uint32_t>(framesPerSecond);
    block->frameCount = frameCount;
}

// Gathers the slot buffer of every interleaved channel and the bits they make present. False
// when a channel has no slot: that layout takes the reference loop.
bool GatherInputs(const PlanarBlock& block, const ChannelMap& map, std::uint32_t channelCount,
                  float** planar, std::uint32_t* presentMask) {
    *presentMask = 0;
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        planar[c] = InputChannel(block, map, c);
        if (planar[c] == nullptr) return false;
        *presentMask |= SlotBit(map.slot[c]);
    }
    return true;
}

// Gathers the samples every interleaved output channel is written from, silence for a slot
// without signal. False when a channel has no slot: it must be left as it is, which the reference
// loop does.
bool GatherOutputs(const PlanarBlock& block, const ChannelMap& map, std::uint32_t channelCount,
                   const float** planar) {
    for (std::uint32_t c = 0; c < channelCount; ++c) {
        if (!IsSlot(map.slot[c])) return false;
        const float* samples = OutputChannel(block, map, c);
        planar[c] = samples != nullptr ? samples : kSilence;
    }
    return true;
}

// Whether channelCount has copy kernels: 1 to 8.
bool HasKernels(std::uint32_t channelCount) { return channelCount != 0 && channelCount <= kCopyKernelChannels; }

}  // namespace

void InitializePlanarBlock(PlanarBlock* block, float (*slotBuffers)[kMaxBlockFrames]) {
    *block = PlanarBlock{};
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        std::fill(slotBuffers[s], slotBuffers[s] + kMaxBlockFrames, 0.0f);
        block->channels[SpeakerSlotPositions[s]] = slotBuffers[s];
    }
}

void DeinterleaveInputReference(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                                std::uint32_t channelCount, std::uint32_t frameCount,
                                float framesPerSecond) {
    block->presentMask = 0;
    const std::uint32_t channels = std::min(channelCount, kSlotCount);
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* destination = InputChannel(*block, inputMap, c);
        if (destination == nullptr) continue;
        for (std::uint32_t j = 0; j < frameCount; ++j)
            destination[j] = source[j * channelCount + c];
        block->presentMask |= SlotBit(inputMap.slot[c]);
    }
    FinishInput(block, frameCount, framesPerSecond);
}

// Streams of 1 to 8 channels with every channel mapped take the copy kernel of their channel
// count; every other layout takes the reference loop.
void DeinterleaveInput(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                       std::uint32_t channelCount, std::uint32_t frameCount,
                       float framesPerSecond) {
    float* planar[kSlotCount];
    std::uint32_t presentMask = 0;
    if (!HasKernels(channelCount) || !GatherInputs(*block, inputMap, channelCount, planar, &presentMask)) {
        DeinterleaveInputReference(block, inputMap, source, channelCount, frameCount,
                                   framesPerSecond);
        return;
    }
    ActiveDeinterleaveKernel(channelCount)(planar, source, frameCount);
    block->presentMask = presentMask;
    FinishInput(block, frameCount, framesPerSecond);
}

void InterleaveOutputReference(const PlanarBlock& block, const ChannelMap& outputMap,
                               float* destination, std::uint32_t channelCount) {
    if (channelCount == 0) return;
    const std::uint32_t channels = std::min(channelCount, kSlotCount);
    for (std::uint32_t c = 0; c < channels; ++c) {
        if (!IsSlot(outputMap.slot[c])) continue;
        const float* source = OutputChannel(block, outputMap, c);
        if (source != nullptr) {
            for (std::uint32_t j = 0; j < block.frameCount; ++j)
                destination[j * channelCount + c] = source[j];
        } else {
            for (std::uint32_t j = 0; j < block.frameCount; ++j)
                destination[j * channelCount + c] = 0.0f;
        }
    }
}

// Outputs of 1 to 8 channels with every channel mapped take the copy kernel of their channel
// count, silent slots copied from zeros; layouts with a channel that must stay untouched take the reference
// loop, and so does a block whose frame count is beyond the zeros (the chain never leaves one).
void InterleaveOutput(const PlanarBlock& block, const ChannelMap& outputMap, float* destination,
                      std::uint32_t channelCount) {
    const float* planar[kSlotCount];
    if (!HasKernels(channelCount) || block.frameCount > kMaxBlockFrames ||
        !GatherOutputs(block, outputMap, channelCount, planar)) {
        InterleaveOutputReference(block, outputMap, destination, channelCount);
        return;
    }
    ActiveInterleaveKernel(channelCount)(destination, planar, block.frameCount);
}
