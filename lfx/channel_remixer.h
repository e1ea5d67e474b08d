// A channel remixer: maps the channels present in the work block onto another speaker layout
// with one of the constant remix matrices, in place.
#pragma once

#include <cstdint>

#include "lfx/kernels/mix_kernels.h"
#include "lfx/planar_block.h"
#include "lfx/remix_tables.h"

// One input of a column by speaker position, with its gain.
struct RemixTap {
    std::uint32_t position;
    float gain;
};

// An output column as a block with a given present mask and channel buffers sees it: the
// position it writes (-1 when the block has no buffer there) and its inputs in row order.
struct RemixColumn {
    std::int32_t position;
    std::uint32_t tapCount;
    RemixTap taps[kRemixRows - 1];
};

// What a matrix does to one layout: the columns and the present mask it leaves.
struct RemixColumns {
    RemixColumn columns[kRemixColumns];
    std::uint32_t resultMask;
};

// Gathers the columns of a matrix for a block whose present mask and channel pointers are given:
// every row that is present, has a nonzero gain and is the single bit of a position with a
// buffer becomes a tap, in row order. The planar mix and the direct path both work from this.
RemixColumns GatherRemixColumns(const float (&matrix)[kRemixRows][kRemixRowWidth], std::uint32_t presentMask,
                                float* const (&channels)[kSpeakerPositionCount]);

class ChannelRemixer {
public:
    ChannelRemixer() = default;
    virtual ~ChannelRemixer() = default;
    ChannelRemixer(const ChannelRemixer&) = delete;
    ChannelRemixer& operator=(const ChannelRemixer&) = delete;

    // Selects the table for targetMask (kLayoutQuad, kLayout5Point1, kLayout7Point1, anything
    // else stereo), loads it when it or the block's presentMask differs from what the matrix was
    // loaded for, and applies the matrix to the block.
    void Remix(PlanarBlock* block, std::uint32_t targetMask);

    // The load step of Remix on its own: makes matrix the table of targetMask normalised against
    // inputMask, loading only when it is not that already.
    void PrepareMatrix(std::uint32_t targetMask, std::uint32_t inputMask);

    // Copies a table into matrix and normalises it against the channels of inputMask, so that the
    // column collecting the most gain sums to exactly 1.
    void LoadMatrix(const float (*table)[kRemixRowWidth], std::uint32_t inputMask);

    // Remixes every frame of the block in place and sets presentMask to the matrix's columns.
    // The columns are gathered again only when the matrix was loaded again or the block's layout
    // (present mask or channel buffers) differs from the last call's; matrix is to be changed
    // only through LoadMatrix.
    void ApplyMatrix(PlanarBlock* block);

    // The working copy of a table after normalisation.
    float matrix[kRemixRows][kRemixRowWidth] = {};
    // Set until the first Remix has loaded a matrix.
    std::uint32_t reloadPending = 1;
    // The table and input mask the matrix was last loaded for.
    const float (*loadedTable)[kRemixRowWidth] = nullptr;
    std::uint32_t loadedInputMask = 0;
    // Counts the loads, so that whoever keeps something derived from matrix can tell it is stale.
    std::uint32_t matrixGeneration = 0;

    // The columns ApplyMatrix mixes, as buffers and gains, and the layout they were gathered for.
    struct MixColumn {
        float* output;
        std::uint32_t tapCount;
        MixTap taps[kRemixRows - 1];
    };
    MixColumn mixColumns[kRemixColumns] = {};
    std::uint32_t mixResultMask = 0;
    bool mixInPlace = true;
    bool mixGathered = false;
    std::uint32_t mixGeneration = 0;
    std::uint32_t mixPresentMask = 0;
    float* mixChannels[kSpeakerPositionCount] = {};
};
