// A channel remixer: maps the channels present in the work block onto another speaker layout
// with one of the constant remix matrices, in place.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"
#include "lfx/remix_tables.h"

class ChannelRemixer {
public:
    ChannelRemixer() = default;
    virtual ~ChannelRemixer() = default;
    ChannelRemixer(const ChannelRemixer&) = delete;
    ChannelRemixer& operator=(const ChannelRemixer&) = delete;

    // Selects the table for targetMask (51 quad, 63 5.1, 1599 7.1, anything else stereo), loads
    // it when it or the block's presentMask differs from what the matrix was loaded for, and
    // applies the matrix to the block.
    void Remix(PlanarBlock* block, std::uint32_t targetMask);

    // Copies a table into matrix and normalises it against the channels of inputMask, so that the
    // column collecting the most gain sums to exactly 1.
    void LoadMatrix(const float (*table)[kRemixRowWidth], std::uint32_t inputMask);

    // Remixes every frame of the block in place and sets presentMask to the matrix's columns.
    void ApplyMatrix(PlanarBlock* block);

    // The working copy of a table after normalisation.
    float matrix[kRemixRows][kRemixRowWidth] = {};
    // Set until the first Remix has loaded a matrix.
    std::uint32_t reloadPending = 1;
    // The table and input mask the matrix was last loaded for.
    const float (*loadedTable)[kRemixRowWidth] = nullptr;
    std::uint32_t loadedInputMask = 0;
};
