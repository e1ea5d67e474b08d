#include "lfx/block_io.h"

#include <algorithm>
#include <cstddef>

#include "platform/simd.h"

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

// The frames from first on that the vector steps left over, one frame at a time. Within a frame
// the channels go in order, so when two channels share a slot the later one is what the slot
// keeps, as with the reference loop.
template <std::size_t kChannels>
void DeinterleaveTail(float* const* planar, const float* source, std::size_t first,
                      std::size_t frames) {
    for (std::size_t j = first; j < frames; ++j)
        for (std::size_t c = 0; c < kChannels; ++c) planar[c][j] = source[j * kChannels + c];
}

template <std::size_t kChannels>
void InterleaveTail(float* destination, const float* const* planar, std::size_t first,
                    std::size_t frames) {
    for (std::size_t j = first; j < frames; ++j)
        for (std::size_t c = 0; c < kChannels; ++c) destination[j * kChannels + c] = planar[c][j];
}

// The vector steps below move four frames at a time and copy bits exactly, as the tails do. Where
// two input channels share a slot, every step and every pass stores the later channel after the
// earlier one, so the slot keeps the later channel as with the reference loop. The steps are
// spelled out rather than looped over channels so that the compiler keeps every vector and
// buffer pointer in a register.

// FC (or any single channel) interleaved -> planar: the samples lie one after another already.
void DeinterleaveMono(float* const* planar, const float* source, std::size_t frames) {
    std::copy(source, source + frames, planar[0]);
}

void InterleaveMono(float* destination, const float* const* planar, std::size_t frames) {
    std::copy(planar[0], planar[0] + frames, destination);
}

// FL+FR interleaved -> FL, FR planar: two loads and two shuffles per four frames.
void DeinterleaveStereo(float* const* planar, const float* source, std::size_t frames) {
    float* const left = planar[0];
    float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float4 a = LoadFloat4(source + 2 * j);
        const Float4 b = LoadFloat4(source + 2 * j + 4);
        const Float4 c = LoadFloat4(source + 2 * j + 8);
        const Float4 d = LoadFloat4(source + 2 * j + 12);
        StoreFloat4(left + j, EvenLanes(a, b));
        StoreFloat4(right + j, OddLanes(a, b));
        StoreFloat4(left + j + 4, EvenLanes(c, d));
        StoreFloat4(right + j + 4, OddLanes(c, d));
    }
    for (; j + 4 <= frames; j += 4) {
        const Float4 a = LoadFloat4(source + 2 * j);
        const Float4 b = LoadFloat4(source + 2 * j + 4);
        StoreFloat4(left + j, EvenLanes(a, b));
        StoreFloat4(right + j, OddLanes(a, b));
    }
    DeinterleaveTail<2>(planar, source, j, frames);
}

// FL, FR planar -> FL+FR interleaved.
void InterleaveStereo(float* destination, const float* const* planar, std::size_t frames) {
    const float* const left = planar[0];
    const float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float4 l0 = LoadFloat4(left + j), l1 = LoadFloat4(left + j + 4);
        const Float4 r0 = LoadFloat4(right + j), r1 = LoadFloat4(right + j + 4);
        StoreFloat4(destination + 2 * j, InterleaveLow(l0, r0));
        StoreFloat4(destination + 2 * j + 4, InterleaveHigh(l0, r0));
        StoreFloat4(destination + 2 * j + 8, InterleaveLow(l1, r1));
        StoreFloat4(destination + 2 * j + 12, InterleaveHigh(l1, r1));
    }
    for (; j + 4 <= frames; j += 4) {
        const Float4 l = LoadFloat4(left + j);
        const Float4 r = LoadFloat4(right + j);
        StoreFloat4(destination + 2 * j, InterleaveLow(l, r));
        StoreFloat4(destination + 2 * j + 4, InterleaveHigh(l, r));
    }
    InterleaveTail<2>(destination, planar, j, frames);
}

// Six interleaved channels (5.1) -> six planar buffers. Four frames are six vectors; the first
// four channels of each frame are gathered into rows and transposed, the last two are picked out
// of the pairs that follow them.
void DeinterleaveSix(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    float* const p3 = planar[3];
    float* const p4 = planar[4];
    float* const p5 = planar[5];
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const float* s = source + 6 * j;
        const Float4 v0 = LoadFloat4(s), v1 = LoadFloat4(s + 4), v2 = LoadFloat4(s + 8);
        const Float4 v3 = LoadFloat4(s + 12), v4 = LoadFloat4(s + 16), v5 = LoadFloat4(s + 20);
        Float4 front[4] = {v0, HighPairThenLowPair(v1, v2), v3, HighPairThenLowPair(v4, v5)};
        Transpose4(front);
        const Float4 rear01 = LowPairThenHighPair(v1, v2);  // frames 0 and 1, channels 4 and 5
        const Float4 rear23 = LowPairThenHighPair(v4, v5);  // frames 2 and 3, channels 4 and 5
        StoreFloat4(p0 + j, front[0]);
        StoreFloat4(p1 + j, front[1]);
        StoreFloat4(p2 + j, front[2]);
        StoreFloat4(p3 + j, front[3]);
        StoreFloat4(p4 + j, EvenLanes(rear01, rear23));
        StoreFloat4(p5 + j, OddLanes(rear01, rear23));
    }
    DeinterleaveTail<6>(planar, source, j, frames);
}

// Six planar buffers -> six interleaved channels (5.1), in two passes for the same reason as
// DeinterleaveEight: the first four channels of four frames transposed into their frames, then
// the last two stored as pairs behind them.
void InterleaveSix(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p0 = planar[0];
    const float* const p1 = planar[1];
    const float* const p2 = planar[2];
    const float* const p3 = planar[3];
    const float* const p4 = planar[4];
    const float* const p5 = planar[5];
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        Float4 rows[4] = {LoadFloat4(p0 + j), LoadFloat4(p1 + j), LoadFloat4(p2 + j),
                          LoadFloat4(p3 + j)};
        Transpose4(rows);
        float* d = destination + 6 * j;
        StoreFloat4(d, rows[0]);
        StoreFloat4(d + 6, rows[1]);
        StoreFloat4(d + 12, rows[2]);
        StoreFloat4(d + 18, rows[3]);
    }
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        const Float4 c4 = LoadFloat4(p4 + j), c5 = LoadFloat4(p5 + j);
        const Float4 rear01 = InterleaveLow(c4, c5);   // frames 0 and 1, channels 4 and 5
        const Float4 rear23 = InterleaveHigh(c4, c5);  // frames 2 and 3, channels 4 and 5
        float* d = destination + 6 * j;
        StoreLowPair(d + 4, rear01);
        StoreHighPair(d + 10, rear01);
        StoreLowPair(d + 16, rear23);
        StoreHighPair(d + 22, rear23);
    }
    InterleaveTail<6>(destination, planar, frames & ~std::size_t{3}, frames);
}

// Four of kChannels interleaved channels -> four planar buffers: source points at the first of
// the four in frame 0. One 4 x 4 transpose per four frames.
template <std::size_t kChannels>
void DeinterleaveFourOf(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    float* const p3 = planar[3];
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        const float* s = source + kChannels * j;
        Float4 rows[4] = {LoadFloat4(s), LoadFloat4(s + kChannels), LoadFloat4(s + 2 * kChannels),
                          LoadFloat4(s + 3 * kChannels)};
        Transpose4(rows);
        StoreFloat4(p0 + j, rows[0]);
        StoreFloat4(p1 + j, rows[1]);
        StoreFloat4(p2 + j, rows[2]);
        StoreFloat4(p3 + j, rows[3]);
    }
}

// Eight interleaved channels (7.1) -> eight planar buffers, in two passes of four channels. The
// slot buffers lie one after another, 4096 bytes apart, so the same frame of every slot falls
// into one cache set; eight streams into one set evict each other, four do not, and the passes
// measured faster than one step over all eight channels.
void DeinterleaveEight(float* const* planar, const float* source, std::size_t frames) {
    DeinterleaveFourOf<8>(planar, source, frames);
    DeinterleaveFourOf<8>(planar + 4, source + 4, frames);
    DeinterleaveTail<8>(planar, source, frames & ~std::size_t{3}, frames);
}

// Four interleaved channels (quad, or the front three and back center) -> four planar buffers:
// one 4 x 4 transpose per four frames.
void DeinterleaveFour(float* const* planar, const float* source, std::size_t frames) {
    DeinterleaveFourOf<4>(planar, source, frames);
    DeinterleaveTail<4>(planar, source, frames & ~std::size_t{3}, frames);
}

// Four planar buffers -> four of kChannels interleaved channels: destination points at the first
// of the four in frame 0. One 4 x 4 transpose per four frames.
template <std::size_t kChannels>
void InterleaveFourOf(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p0 = planar[0];
    const float* const p1 = planar[1];
    const float* const p2 = planar[2];
    const float* const p3 = planar[3];
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        Float4 rows[4] = {LoadFloat4(p0 + j), LoadFloat4(p1 + j), LoadFloat4(p2 + j),
                          LoadFloat4(p3 + j)};
        Transpose4(rows);
        float* d = destination + kChannels * j;
        StoreFloat4(d, rows[0]);
        StoreFloat4(d + kChannels, rows[1]);
        StoreFloat4(d + 2 * kChannels, rows[2]);
        StoreFloat4(d + 3 * kChannels, rows[3]);
    }
}

// Eight planar buffers -> eight interleaved channels (7.1), in two passes of four channels for
// the reason given at DeinterleaveEight.
void InterleaveEight(float* destination, const float* const* planar, std::size_t frames) {
    InterleaveFourOf<8>(destination, planar, frames);
    InterleaveFourOf<8>(destination + 4, planar + 4, frames);
    InterleaveTail<8>(destination, planar, frames & ~std::size_t{3}, frames);
}

// Four planar buffers -> four interleaved channels.
void InterleaveFour(float* destination, const float* const* planar, std::size_t frames) {
    InterleaveFourOf<4>(destination, planar, frames);
    InterleaveTail<4>(destination, planar, frames & ~std::size_t{3}, frames);
}

using DeinterleaveKernel = void (*)(float* const* planar, const float* source, std::size_t frames);
using InterleaveKernel = void (*)(float* destination, const float* const* planar, std::size_t frames);

// One vector copy per direction for each channel count that has one. Each kernel is written for
// exactly its count and reads or writes that many planar buffers, so a count without a row here
// takes the reference loop rather than a kernel made for another count.
struct FastPath {
    std::uint32_t channelCount;
    DeinterleaveKernel deinterleave;
    InterleaveKernel interleave;
};

constexpr FastPath kFastPaths[] = {
    {1, DeinterleaveMono, InterleaveMono},
    {2, DeinterleaveStereo, InterleaveStereo},
    {4, DeinterleaveFour, InterleaveFour},
    {6, DeinterleaveSix, InterleaveSix},
    {8, DeinterleaveEight, InterleaveEight},
};

// The row for channelCount, or null when that count has no vector copy.
const FastPath* FindFastPath(std::uint32_t channelCount) {
    for (const FastPath& path : kFastPaths)
        if (path.channelCount == channelCount) return &path;
    return nullptr;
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

// Mono, stereo, quad, 5.1 and 7.1 streams with every channel mapped take a vector copy; every
// other layout takes the reference loop.
void DeinterleaveInput(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                       std::uint32_t channelCount, std::uint32_t frameCount,
                       float framesPerSecond) {
    float* planar[kSlotCount];
    std::uint32_t presentMask = 0;
    const FastPath* path = FindFastPath(channelCount);
    if (path == nullptr || !GatherInputs(*block, inputMap, channelCount, planar, &presentMask)) {
        DeinterleaveInputReference(block, inputMap, source, channelCount, frameCount,
                                   framesPerSecond);
        return;
    }
    path->deinterleave(planar, source, frameCount);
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

// Mono, stereo, quad, 5.1 and 7.1 outputs with every channel mapped take a vector copy, silent
// slots copied from zeros; layouts with a channel that must stay untouched take the reference
// loop, and so does a block whose frame count is beyond the zeros (the chain never leaves one).
void InterleaveOutput(const PlanarBlock& block, const ChannelMap& outputMap, float* destination,
                      std::uint32_t channelCount) {
    const float* planar[kSlotCount];
    const FastPath* path = FindFastPath(channelCount);
    if (path == nullptr || block.frameCount > kMaxBlockFrames ||
        !GatherOutputs(block, outputMap, channelCount, planar)) {
        InterleaveOutputReference(block, outputMap, destination, channelCount);
        return;
    }
    path->interleave(destination, planar, block.frameCount);
}
