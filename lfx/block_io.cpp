#include "lfx/block_io.h"

#include <algorithm>

namespace {

bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount); }

std::uint32_t SlotBit(std::int32_t slot) { return 1u << SpeakerSlotPositions[slot]; }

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

// FL+FR interleaved -> FL, FR planar. Four frames per step, all loads before the stores, so the
// compiler can turn each step into two vector loads and two shuffles.
void DeinterleaveStereo(float* left, float* right, const float* source, std::uint32_t frames) {
    std::uint32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const float l0 = source[0], r0 = source[1], l1 = source[2], r1 = source[3];
        const float l2 = source[4], r2 = source[5], l3 = source[6], r3 = source[7];
        left[0] = l0;
        left[1] = l1;
        left[2] = l2;
        left[3] = l3;
        right[0] = r0;
        right[1] = r1;
        right[2] = r2;
        right[3] = r3;
        source += 8;
        left += 4;
        right += 4;
    }
    for (; j < frames; ++j) {
        *left++ = source[0];
        *right++ = source[1];
        source += 2;
    }
}

// FL, FR planar -> FL+FR interleaved, four frames per step.
void InterleaveStereo(float* destination, const float* left, const float* right,
                      std::uint32_t frames) {
    std::uint32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const float l0 = left[0], l1 = left[1], l2 = left[2], l3 = left[3];
        const float r0 = right[0], r1 = right[1], r2 = right[2], r3 = right[3];
        destination[0] = l0;
        destination[1] = r0;
        destination[2] = l1;
        destination[3] = r1;
        destination[4] = l2;
        destination[5] = r2;
        destination[6] = l3;
        destination[7] = r3;
        destination += 8;
        left += 4;
        right += 4;
    }
    for (; j < frames; ++j) {
        destination[0] = *left++;
        destination[1] = *right++;
        destination += 2;
    }
}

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

// Mono and stereo streams with every channel mapped take a straight copy and a shuffling copy;
// every other layout takes the reference loop.
void DeinterleaveInput(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                       std::uint32_t channelCount, std::uint32_t frameCount,
                       float framesPerSecond) {
    float* first = InputChannel(*block, inputMap, 0);
    float* second = InputChannel(*block, inputMap, 1);
    if (channelCount == 1 && first != nullptr) {
        std::copy(source, source + frameCount, first);
        block->presentMask = SlotBit(inputMap.slot[0]);
    } else if (channelCount == 2 && first != nullptr && second != nullptr) {
        DeinterleaveStereo(first, second, source, frameCount);
        block->presentMask = SlotBit(inputMap.slot[0]) | SlotBit(inputMap.slot[1]);
    } else {
        DeinterleaveInputReference(block, inputMap, source, channelCount, frameCount,
                                   framesPerSecond);
        return;
    }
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

// Mono and stereo outputs whose slots are all present take a straight copy and a shuffling copy;
// everything else, silent channels included, takes the reference loop.
void InterleaveOutput(const PlanarBlock& block, const ChannelMap& outputMap, float* destination,
                      std::uint32_t channelCount) {
    const float* first = OutputChannel(block, outputMap, 0);
    const float* second = OutputChannel(block, outputMap, 1);
    if (channelCount == 1 && first != nullptr) {
        std::copy(first, first + block.frameCount, destination);
    } else if (channelCount == 2 && first != nullptr && second != nullptr) {
        InterleaveStereo(destination, first, second, block.frameCount);
    } else {
        InterleaveOutputReference(block, outputMap, destination, channelCount);
    }
}
