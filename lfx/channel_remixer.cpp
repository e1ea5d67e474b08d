#include "lfx/channel_remixer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "platform/simd.h"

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
// The single-bit test is spelled out: std::has_single_bit becomes a population count, which
// baseline x86-64 has no instruction for, so it would be a call into the runtime library.
float* ChannelOf(PlanarBlock* block, std::uint32_t mask) {
    if (mask == 0 || (mask & (mask - 1)) != 0) return nullptr;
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

// The taps' inputs from the first frame of a mix on, and their gains in every lane.
template <std::size_t kTaps>
struct TapVectors {
    const float* input[kTaps];
    Float4 gain[kTaps];
};

// sum = gain x input + sum over the taps in row order, starting from 0, for the four frames from
// i. The fold runs left to right, so the operations are the scalar ones in the scalar order.
template <std::size_t kTaps, std::size_t... t>
Float4 SumTaps(const TapVectors<kTaps>& taps, std::size_t i, std::index_sequence<t...>) {
    Float4 sum = ZeroFloat4();
    ((sum = AddFloat4(MultiplyFloat4(taps.gain[t], LoadFloat4(taps.input[t] + i)), sum)), ...);
    return sum;
}

// out[i] = gain x input[i] + out[i] over the kTaps taps in row order, starting from 0, for count
// frames from first; the result goes to out. With the tap count fixed the taps' pointers and
// gains stay in registers and four frames take one load, one multiply and one add per tap. Each
// step reads its frames of every input before it writes them, so out may be one of the inputs.
template <std::size_t kTaps>
void MixTaps(const Tap* taps, std::uint32_t first, std::uint32_t count, float* out) {
    TapVectors<kTaps> vectors;
    for (std::size_t t = 0; t < kTaps; ++t) {
        vectors.input[t] = taps[t].input + first;
        vectors.gain[t] = BroadcastFloat4(taps[t].gain);
    }
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        StoreFloat4(out + i, SumTaps(vectors, i, std::make_index_sequence<kTaps>{}));
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < kTaps; ++t) sum = taps[t].gain * vectors.input[t][i] + sum;
        out[i] = sum;
    }
}

// A column without taps is written with zeros.
void MixSilence(const Tap*, std::uint32_t, std::uint32_t count, float* out) {
    std::fill(out, out + count, 0.0f);
}

using Mixer = void (*)(const Tap*, std::uint32_t, std::uint32_t, float*);

// The mixer for each tap count a column can have, 0 to 9.
constexpr Mixer kMixers[kRemixRows] = {MixSilence, MixTaps<1>, MixTaps<2>, MixTaps<3>, MixTaps<4>,
                                       MixTaps<5>, MixTaps<6>, MixTaps<7>, MixTaps<8>, MixTaps<9>};

void MixColumn(const Column& column, std::uint32_t first, std::uint32_t count, float* out) {
    kMixers[column.tapCount](column.taps, first, count, out);
}

// Whether the columns can be mixed one after another straight into their outputs: true when no
// column reads a channel that an earlier column writes. Every constant table has this form, since
// a channel that is kept feeds only its own column.
bool ColumnsMixInPlace(const Column (&columns)[kRemixColumns]) {
    for (std::uint32_t k = 1; k < kRemixColumns; ++k)
        for (std::uint32_t t = 0; t < columns[k].tapCount; ++t)
            for (std::uint32_t j = 0; j < k; ++j)
                if (columns[j].output != nullptr && columns[k].taps[t].input == columns[j].output)
                    return false;
    return true;
}

// Frames mixed at a time when a column reads what an earlier one writes: every output of a run is
// computed into local storage before any is written.
constexpr std::uint32_t kRunFrames = 128;

void MixRun(const Column (&columns)[kRemixColumns], std::uint32_t first, std::uint32_t count) {
    float out[kRemixColumns][kRunFrames];
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr) MixColumn(columns[j], first, count, out[j]);
    for (std::uint32_t j = 0; j < kRemixColumns; ++j)
        if (columns[j].output != nullptr)
            std::copy(out[j], out[j] + count, columns[j].output + first);
}

void MixColumns(const Column (&columns)[kRemixColumns], std::uint32_t frameCount) {
    if (ColumnsMixInPlace(columns)) {
        for (const Column& column : columns)
            if (column.output != nullptr) MixColumn(column, 0, frameCount, column.output);
        return;
    }
    for (std::uint32_t first = 0; first < frameCount; first += kRunFrames)
        MixRun(columns, first, std::min(kRunFrames, frameCount - first));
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
// columns are gathered once per block and then mixed over all its frames.
void ChannelRemixer::ApplyMatrix(PlanarBlock* block) {
    // The buffer of each input row that can contribute: present, and a single speaker position
    // the block carries.
    const float* rowInput[kRemixRows] = {};
    for (std::uint32_t k = 1; k < kRemixRows; ++k) {
        const std::uint32_t rowMask = MaskOf(matrix[k][0]);
        if ((rowMask & block->presentMask) != 0) rowInput[k] = ChannelOf(block, rowMask);
    }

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
            const float gain = matrix[k][j + 1];
            if (rowInput[k] != nullptr && gain != 0.0f)
                column.taps[column.tapCount++] = Tap{rowInput[k], gain};
        }
    }

    MixColumns(columns, block->frameCount);
    block->presentMask = resultMask;
}
