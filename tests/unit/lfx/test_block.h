// A work block with its own slot buffers, set up the way the effect host sets up its own.
#pragma once

#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>

#include "lfx/block_io.h"
#include "lfx/planar_block.h"

// The bits of a float: exact comparisons that tell NaN payloads and -0 apart.
inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Sample t of test stream k (k below 16): distinct values, with NaN, infinity, a denormal and -0
// among them.
inline float StreamSample(std::uint32_t k, std::uint32_t t) {
    const float specials[] = {std::bit_cast<float>(0x7FC01234u), -std::numeric_limits<float>::infinity(), 1e-41f,
                              -0.0f};
    return t % 11 == 4 ? specials[(t + k) % std::size(specials)] : static_cast<float>(t * 16 + k) + 0.5f;
}

// Speaker positions by name, for readable tests.
enum TestPosition : std::uint32_t {
    kFrontLeft = 0,
    kFrontRight = 1,
    kFrontCenter = 2,
    kLowFrequency = 3,
    kBackLeft = 4,
    kBackRight = 5,
    kFrontLeftOfCenter = 6,
    kBackCenter = 8,
    kSideLeft = 9,
    kSideRight = 10,
};

struct TestBlock {
    TestBlock() { InitializePlanarBlock(&block, buffers); }

    float* Channel(std::uint32_t position) { return block.channels[position]; }

    // Fills every frame of the channel at a position with one value.
    void Fill(std::uint32_t position, float value) {
        for (std::uint32_t j = 0; j < kMaxBlockFrames; ++j) block.channels[position][j] = value;
    }

    PlanarBlock block;
    alignas(64) float buffers[kSlotCount][kMaxBlockFrames];
};
