#include "lfx/channel_remixer.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace {

// Masks in the tables are floats holding single bits; they convert by truncation toward zero.
std::uint32_t MaskOf(float element) { return static_cast<std::uint32_t>(element); }

const float (*SelectTable(std::uint32_t targetMask))[kRemixRowWidth] {
    switch (targetMask) {
        case kLayoutQuad:
            return kRemixToQuad;
        case kLayout5Point1:
            return kRemixTo51;
        case kLayout7Point1:
            return kRemixTo71;
        default:
            return kRemixToStereo;
    }
}

// The position of a mask that is the single bit of a speaker position with a buffer, or -1.
// The single-bit test is spelled out: std::has_single_bit becomes a population count, which
// baseline x86-64 has no instruction for, so it would be a call into the runtime library.
std::int32_t PositionOf(float* const (&channels)[kSpeakerPositionCount], std::uint32_t mask) {
    if (mask == 0 || (mask & (mask - 1)) != 0) return -1;
    const int position = std::countr_zero(mask);
    if (position >= static_cast<int>(kSpeakerPositionCount) || channels[position] == nullptr) return -1;
    return position;
}

using MixColumn = ChannelRemixer::MixColumn;

void MixOne(const MixKernel* mixers, const MixColumn& column, std::uint32_t first, std::uint32_t count,
            float* out) {
    mixers[column.tapCount](column.taps, first, count, out);
}

// Whether the columns can be mixed one after another straight into their outputs: true when no
// column reads a channel that an earlier column writes. Every constant table has this form, since
// a channel that is kept feeds only its own column.
bool ColumnsMixInPlace(const MixColumn (&columns)[kRemixColumns]) {
    for (std::uint32_t k = 1; k < kRemixColumns; ++k)
        for (std::uint32_t t = 0; t < columns[k].tapCount; ++t)
            for (std::uint32_t j = 0; j < k; ++j)
                if (columns[j].output != nullptr && columns[k].taps[t].input == columns[j].output) return false;
    return true;
}

// Frames mixed at a time when a column reads what an earlier one writes: every output of a run is
// computed into local storage before any is written.
constexpr std::uint32_t kRunFrames = 128;

void MixRun(const MixKernel* mixers, const MixColumn (&columns)[kRemixColumns], std::uint32_t first,
            std::uint32_t count) {
    float out[kRemixColumns][kRunFrames];
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr) MixOne(mixers, columns[j], first, count, out[j]);
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr) std::copy(out[j], out[j] + count, columns[j].output + first);
}

}  // namespace

RemixColumns GatherRemixColumns(const float (&matrix)[kRemixRows][kRemixRowWidth], std::uint32_t presentMask,
                                float* const (&channels)[kSpeakerPositionCount]) {
    // The position of each input row that can contribute: present, and a single speaker position
    // the block carries.
    std::int32_t rowPosition[kRemixRows];
    for (std::uint32_t k = 1; k < kRemixRows; ++k) {
        const std::uint32_t rowMask = MaskOf(matrix[k][0]);
        rowPosition[k] = (rowMask & presentMask) != 0 ? PositionOf(channels, rowMask) : -1;
    }

    RemixColumns result = {};
    for (std::uint32_t j = 0; j < kRemixColumns; ++j) {
        RemixColumn& column = result.columns[j];
        column.position = -1;
        column.tapCount = 0;
        const std::uint32_t columnMask = MaskOf(matrix[0][j + 1]);
        if (columnMask == 0) continue;
        result.resultMask |= columnMask;
        column.position = PositionOf(channels, columnMask);
        for (std::uint32_t k = 1; k < kRemixRows; ++k) {
            const float gain = matrix[k][j + 1];
            if (rowPosition[k] >= 0 && gain != 0.0f)
                column.taps[column.tapCount++] = RemixTap{static_cast<std::uint32_t>(rowPosition[k]), gain};
        }
    }
    return result;
}

void ChannelRemixer::Remix(PlanarBlock* block, std::uint32_t targetMask) {
    PrepareMatrix(targetMask, block->presentMask);
    ApplyMatrix(block);
}

// The matrix was normalised for one table and one set of present channels; another target or
// another input layout needs its own matrix.
void ChannelRemixer::PrepareMatrix(std::uint32_t targetMask, std::uint32_t inputMask) {
    const float(*table)[kRemixRowWidth] = SelectTable(targetMask);
    if (reloadPending != 0 || table != loadedTable || inputMask != loadedInputMask) {
        LoadMatrix(table, inputMask);
        reloadPending = 0;
    }
}

void ChannelRemixer::LoadMatrix(const float (*table)[kRemixRowWidth], std::uint32_t inputMask) {
    for (std::uint32_t r = 0; r < kRemixRows; ++r)
        for (std::uint32_t e = 0; e < kRemixRowWidth; ++e) matrix[r][e] = table[r][e];
    loadedTable = table;
    loadedInputMask = inputMask;
    ++matrixGeneration;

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

// Which inputs feed which column depends only on the matrix, presentMask and the channel
// buffers, so the columns are gathered when one of those changes and then mixed over every frame
// of every block.
void ChannelRemixer::ApplyMatrix(PlanarBlock* block) {
    const bool sameLayout = mixGathered && mixGeneration == matrixGeneration &&
                            mixPresentMask == block->presentMask &&
                            std::equal(mixChannels, mixChannels + kSpeakerPositionCount, block->channels);
    if (!sameLayout) {
        const RemixColumns gathered = GatherRemixColumns(matrix, block->presentMask, block->channels);
        for (std::uint32_t j = 0; j < kRemixColumns; ++j) {
            const RemixColumn& from = gathered.columns[j];
            MixColumn& to = mixColumns[j];
            to.output = from.position >= 0 ? block->channels[from.position] : nullptr;
            to.tapCount = from.tapCount;
            for (std::uint32_t t = 0; t < from.tapCount; ++t)
                to.taps[t] = MixTap{block->channels[from.taps[t].position], from.taps[t].gain};
        }
        mixResultMask = gathered.resultMask;
        mixInPlace = ColumnsMixInPlace(mixColumns);
        mixGathered = true;
        mixGeneration = matrixGeneration;
        mixPresentMask = block->presentMask;
        std::copy(block->channels, block->channels + kSpeakerPositionCount, mixChannels);
    }

    const MixKernel* mixers = ActiveMixKernels();
    const std::uint32_t frameCount = block->frameCount;
    if (mixInPlace) {
        for (const MixColumn& column : mixColumns)
            if (column.output != nullptr) MixOne(mixers, column, 0, frameCount, column.output);
    } else {
        for (std::uint32_t first = 0; first < frameCount; first += kRunFrames)
            MixRun(mixers, mixColumns, first, std::min(kRunFrames, frameCount - first));
    }
    block->presentMask = mixResultMask;
}
