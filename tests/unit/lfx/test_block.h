// A work block with its own slot buffers, set up the way the effect host sets up its own.
#pragma once

#include <cstdint>

#include "lfx/block_io.h"
#include "lfx/planar_block.h"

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
