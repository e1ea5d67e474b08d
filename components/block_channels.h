// Speaker positions and block checks shared by the reference components.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"
#include "platform/platform.h"

namespace refcomp {

constexpr std::uint32_t kFrontLeft = 0;
constexpr std::uint32_t kFrontRight = 1;
constexpr std::uint32_t kFrontCenter = 2;
constexpr std::uint32_t kLowFrequency = 3;
constexpr std::uint32_t kBackLeft = 4;
constexpr std::uint32_t kBackRight = 5;
constexpr std::uint32_t kBackCenter = 8;
constexpr std::uint32_t kSideLeft = 9;
constexpr std::uint32_t kSideRight = 10;

constexpr std::uint32_t kStereoMask = 0x3;
constexpr std::uint32_t kQuadMask = 0x33;         // front and back pairs
constexpr std::uint32_t kFiveChannelMask = 0x37;  // front pair, centre, back pair
constexpr std::uint32_t kSevenChannelMask = 0x637;  // five channels plus the side pair

constexpr std::uint32_t PositionBit(std::uint32_t position) { return 1u << position; }

// The buffer of `position` when the block carries that channel, else null. A present bit
// without a buffer counts as absent, so a component never follows a null pointer.
inline float* PresentChannel(const PlanarBlock& block, std::uint32_t position) {
    if ((block.presentMask & PositionBit(position)) == 0) return nullptr;
    return block.channels[position];
}

// The checks every Process makes before touching the block: both pointers given (E_POINTER),
// the same block for input and output, as the host processes in place, and a frame count that
// fits the buffers (E_INVALIDARG). A refused block is left exactly as it was.
HRESULT CheckBlock(const PlanarBlock* input, const PlanarBlock* output);

}  // namespace refcomp
