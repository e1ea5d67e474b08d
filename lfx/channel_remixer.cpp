#include "lfx/channel_remixer.h"

#include <algorithm>
#include <bit>

namespace {

// Masks in the tables are floats holding single bits; they convert by truncation toward zero.
std::uint32_t MaskOf(float element) { return static_cast<std::uint32_t>(element); }

const float (*SelectTable(std::uint32_t targetMask))[kRemixRowWidth] {
    switch (targetMask) {
        case 51:
            return kRemixToQuad;
        case 63:
            return kRemixTo51;
        case 1599:
            return kRemixTo71;
        default:
            return kRemixToStereo;
    }
}

// The channel buffer of a mask that is the single bit of a speaker position, or null when the
// mask is not one such bit or the block carries no buffer there.
float* ChannelOf(PlanarBlock* block, std::uint32_t mask) {
    if (!std::has_single_bit(mask)) return nullptr;
    const int position = std::countr_zero(mask);
    if (position >= static_cast<int>(kSpeakerPositionCount)) return nullptr;
    return block->channels[position];
}

// One input feeding an output column: the input's buffer and its gain.
struct Tap {
    const float* input;
    float gain;
};

// An output column as one block sees it: the buffer it writes (null when the block has none
// there) and its inputs in row order.
struct Column {
    float* output;
    std::uint32_t tapCount;
    Tap taps[kRemixRows - 1];
};

// Frames mixed at a time: every output of a run is computed into local storage before any is
// written, so inputs and outputs can share channels.
constexpr std::uint32_t kRunFrames = 64;

// out[i] = gain x input + out[i] over the taps in row order, for count frames from first.
void MixColumn(const Column& column, std::uint32_t first, std::uint32_t count, float* out) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = 0.0f;
    for (std::uint32_t t = 0; t < column.tapCount; ++t) {
        const float gain = column.taps[t].gain;
        const float* input = column.taps[t].input + first;
        for (std::uint32_t i = 0; i < count; ++i) out[i] = gain * input[i] + out[i];
    }
}

void MixRun(const Column (&columns)[kRemixColumns], std::uint32_t first, std::uint32_t count) {
    float out[kRemixColumns][kRunFrames];
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr) MixColumn(columns[j], first, count, out[j]);
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr)
            std::copy(out[j], out[j] + count, columns[j].output + first);
}

}  // namespace

void ChannelRemixer::Remix(PlanarBlock* block, std::uint32_t targetMask) {
    const float(*table)[kRemixRowWidth] = SelectTable(targetMask);
    // The matrix was normalised for one table and one set of present channels; another target or
    // another input layout needs its own matrix.
    if (reloadPending != 0 || table != loadedTable || block->presentMask != loadedInputMask) {
        LoadMatrix(table, block->presentMask);
        reloadPending = 0;
    }
    ApplyMatrix(block);
}

void ChannelRemixer::LoadMatrix(const float (*table)[kRemixRowWidth], std::uint32_t inputMask) {
    for (std::uint32_t r = 0; r < kRemixRows; ++r)
        for (std::uint32_t e = 0; e < kRemixRowWidth; ++e) matrix[r][e] = table[r][e];
    loadedTable = table;
    loadedInputMask = inputMask;

    float max = 0.0f;
    for (std::uint32_t j = 1; j <= kRemixColumns; ++j) {
        if (matrix[0][j] == 0.0f) continue;
        float sum = 0.0f;
        for (std::uint32_t k = 1; k < kRemixRows; ++k)
            if ((MaskOf(matrix[k][0]) & inputMask) != 0) sum = sum + matrix[k][j];
        if (sum > max) max = sum;
    }
    // No used column collects any gain (no input present, or only channels the table drops):
    // there is nothing to normalise against, so the gains stay as the table gives them.
    if (max <= 0.0f) return;

    const float scale = 1.0f / max;
    for (std::uint32_t k = 1; k < kRemixRows; ++k)
        for (std::uint32_t j = 1; j <= kRemixColumns; ++j) matrix[k][j] = matrix[k][j] * scale;
}

// Which inputs feed which column depends only on presentMask and the channel buffers, so the
// columns are gathered once per block and the frames then mixed in runs.
void ChannelRemixer::ApplyMatrix(PlanarBlock* block) {
    Column columns[kRemixColumns];
    std::uint32_t resultMask = 0;
    for (std::uint32_t j = 0; j < kRemixColumns; ++j) {
        Column& column = columns[j];
        column.output = nullptr;
        column.tapCount = 0;
        const std::uint32_t columnMask = MaskOf(matrix[0][j + 1]);
        if (columnMask == 0) continue;
        resultMask |= columnMask;
        column.output = ChannelOf(block, columnMask);
        for (std::uint32_t k = 1; k < kRemixRows; ++k) {
            const std::uint32_t rowMask = MaskOf(matrix[k][0]);
            const float gain = matrix[k][j + 1];
            if ((rowMask & block->presentMask) == 0 || gain == 0.0f) continue;
            const float* input = ChannelOf(block, rowMask);
            if (input != nullptr) column.taps[column.tapCount++] = Tap{input, gain};
        }
    }

    for (std::uint32_t first = 0; first < block->frameCount; first += kRunFrames)
        MixRun(columns, first, std::min(kRunFrames, block->frameCount - first));
    block->presentMask = resultMask;
}
