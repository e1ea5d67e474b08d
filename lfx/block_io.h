// The copy steps of the entry path: the engine's interleaved frames into the planar work block
// and back. Real-time path: no allocation, no lock, no system call.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"

// Zeroes the block header and the nine slot buffers, then points the channel entry of each slot's
// speaker position at that slot's buffer. The other nine entries stay null.
void InitializePlanarBlock(PlanarBlock* block, float (*slotBuffers)[kMaxBlockFrames]);

// Copies frameCount frames (at most kMaxBlockFrames) of channelCount interleaved channels into the
// block's slots as inputMap gives them, and sets presentMask, sampleRate and frameCount. Channels
// without a slot and channels 9 and higher are skipped; a slot no channel maps to keeps its
// samples with its bit clear.
void DeinterleaveInput(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                       std::uint32_t channelCount, std::uint32_t frameCount, float framesPerSecond);

// Writes the block's frameCount frames into channelCount interleaved channels as outputMap gives
// them: a present slot's samples, or zeros for a slot whose bit is clear. Channels without a slot
// and channels 9 and higher are left as they are.
void InterleaveOutput(const PlanarBlock& block, const ChannelMap& outputMap, float* destination,
                      std::uint32_t channelCount);

// The plain channel-by-channel loops that the two operations above replace, for 1 to 8 channels
// with every channel mapped, by the copy kernels of lfx/kernels/. They give the same results;
// tests compare the two.
void DeinterleaveInputReference(PlanarBlock* block, const ChannelMap& inputMap, const float* source,
                                std::uint32_t channelCount, std::uint32_t frameCount,
                                float framesPerSecond);
void InterleaveOutputReference(const PlanarBlock& block, const ChannelMap& outputMap,
                               float* destination, std::uint32_t channelCount);
