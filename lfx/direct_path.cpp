#include "lfx/direct_path.h"

#include <cstring>

#include "lfx/kernels/expand_kernels.h"
#include "lfx/kernels/fold_kernels.h"

namespace {

constexpr std::uint32_t kLowFrequencyBit = 8;

bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < static_cast<std::int32_t>(kSlotCount); }

std::uint32_t PositionOfSlot(std::int32_t slot) { return static_cast<std::uint32_t>(SpeakerSlotPositions[slot]); }

// Same layout: every output channel is its input channel, so a piece is one copy.
void CopyFrames(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    std::memcpy(destination, source, frames * plan.inChannels * sizeof(float));
}

constexpr DirectKernelTable kCopyKernels = {RunDirectPlanReference, CopyFrames, CopyFrames};

// One expansion per layout pair that widens without a remix; the pattern says what it writes.
struct ExpansionCase {
    const ExpansionPattern* pattern;
    DirectKernelTable kernels;
};

constexpr ExpansionCase kExpansions[] = {
    {&kStereoToQuad, {RunDirectPlanReference, ExpandStereoToQuadSse2, ExpandStereoToQuadAvx2}},
    {&kStereoToFiveOne, {RunDirectPlanReference, ExpandStereoToFiveOneSse2, ExpandStereoToFiveOneAvx2}},
    {&kStereoToSevenOne, {RunDirectPlanReference, ExpandStereoToSevenOneSse2, ExpandStereoToSevenOneAvx2}},
    {&kFiveOneToSevenOne, {RunDirectPlanReference, ExpandFiveOneToSevenOneSse2, ExpandFiveOneToSevenOneAvx2}},
};

bool MatchesExpansion(const DirectPlan& plan, const ExpansionPattern& pattern) {
    if (plan.remixes || plan.inChannels != pattern.inChannels || plan.outChannels != pattern.outChannels ||
        plan.outputCount != pattern.outChannels)
        return false;
    for (std::uint32_t c = 0; c < plan.outputCount; ++c) {
        const DirectOutput& output = plan.outputs[c];
        const bool matches = pattern.source[c] < 0
                                 ? output.kind == DirectOutputKind::kZero
                                 : output.kind == DirectOutputKind::kCopy &&
                                       output.taps[0].channel == static_cast<std::uint32_t>(pattern.source[c]);
        if (!matches) return false;
    }
    return true;
}

bool IsSameLayoutCopy(const DirectPlan& plan) {
    if (plan.remixes || plan.inChannels != plan.outChannels || plan.outputCount != plan.inChannels) return false;
    for (std::uint32_t c = 0; c < plan.outputCount; ++c)
        if (plan.outputs[c].kind != DirectOutputKind::kCopy || plan.outputs[c].taps[0].channel != c) return false;
    return true;
}

// Whether an output channel is +0.0 whatever the input: a slot that carries no signal, or a
// column that no present row reaches (its sum of no taps).
bool WritesZero(const DirectOutput& output) {
    return output.kind == DirectOutputKind::kZero ||
           (output.kind == DirectOutputKind::kMix && output.tapCount == 0);
}

bool MatchesLane(const DirectOutput& output, const OutputPair& pair, std::uint32_t lane, bool copies) {
    if (IsZeroLane(pair, lane)) return WritesZero(output);
    // A copy is one tap: the input channel, bit for bit.
    const DirectOutputKind kind = copies ? DirectOutputKind::kCopy : DirectOutputKind::kMix;
    if (output.kind != kind || output.tapCount != pair.tapCount) return false;
    for (std::uint32_t t = 0; t < pair.tapCount; ++t)
        if (output.taps[t].channel != static_cast<std::uint32_t>(pair.taps[t].lane[lane])) return false;
    return true;
}

bool MatchesPairFold(const DirectPlan& plan, const PairFoldPattern& pattern) {
    if (plan.remixes == pattern.copies || plan.inChannels != pattern.inChannels ||
        plan.outChannels != 2 * pattern.pairCount ||
        plan.outputCount != plan.outChannels)
        return false;
    for (std::uint32_t c = 0; c < plan.outputCount; ++c)
        if (!MatchesLane(plan.outputs[c], pattern.pairs[c / 2], c % 2, pattern.copies)) return false;
    return true;
}

// The kernels of a plan: a copy, an expansion or a fold with exactly the plan's steps; false when
// there is none.
bool ChooseKernels(DirectPlan* plan) {
    const auto use = [plan](const DirectKernelTable& kernels) {
        for (std::uint32_t set = 0; set < kInstructionSetCount; ++set) plan->kernels[set] = kernels[set];
        return true;
    };
    if (IsSameLayoutCopy(*plan)) return use(kCopyKernels);
    for (const ExpansionCase& expansion : kExpansions)
        if (MatchesExpansion(*plan, *expansion.pattern)) return use(expansion.kernels);
    for (std::size_t i = 0; i < kPairFoldCount; ++i)
        if (MatchesPairFold(*plan, kPairFolds[i]))
            return use({RunDirectPlanReference, kPairFoldKernelsSse2[i], kPairFoldKernelsAvx2[i]});
    return false;
}

}  // namespace

void RunDirectPlanReference(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    for (std::size_t j = 0; j < frames; ++j) {
        const float* in = source + j * plan.inChannels;
        float* out = destination + j * plan.outChannels;
        for (std::uint32_t c = 0; c < plan.outputCount; ++c) {
            const DirectOutput& output = plan.outputs[c];
            switch (output.kind) {
                case DirectOutputKind::kUntouched:
                    break;
                case DirectOutputKind::kZero:
                    out[c] = 0.0f;
                    break;
                case DirectOutputKind::kCopy:
                    out[c] = in[output.taps[0].channel];
                    break;
                case DirectOutputKind::kMix: {
                    float sum = 0.0f;
                    for (std::uint32_t t = 0; t < output.tapCount; ++t)
                        sum = output.taps[t].gain * in[output.taps[t].channel] + sum;
                    out[c] = sum;
                    break;
                }
            }
        }
    }
}

// Follows the planar path step by step: DeinterleaveInput's slots and mask, the chain's output
// remix test and columns, InterleaveOutput's channels. Whatever the steps cannot express one
// output channel at a time (a column without a buffer, two columns writing one position) gets no
// kernel, so those layouts keep the planar path.
DirectPlan BuildDirectPlan(const DirectLayout& layout, ChannelRemixer* remixer, const PlanarBlock& block) {
    DirectPlan plan = {};
    plan.inChannels = layout.inChannels;
    plan.outChannels = layout.outChannels;

    // The input channel each position comes from: the last channel mapped to its slot.
    std::int32_t inputOf[kSpeakerPositionCount];
    for (std::int32_t& channel : inputOf) channel = -1;
    const std::uint32_t inputs = layout.inChannels < kSlotCount ? layout.inChannels : kSlotCount;
    for (std::uint32_t c = 0; c < inputs; ++c) {
        const std::int32_t slot = layout.inputMap.slot[c];
        if (!IsSlot(slot)) continue;
        inputOf[PositionOfSlot(slot)] = static_cast<std::int32_t>(c);
        plan.inputMask |= 1u << PositionOfSlot(slot);
    }

    const std::uint32_t present = plan.inputMask;
    plan.remixes = (present | kLowFrequencyBit) != ((present & layout.outputMask) | kLowFrequencyBit);
    plan.resultMask = present;

    // What each position holds after the chain: an input channel, or a column of the remix.
    DirectOutput atPosition[kSpeakerPositionCount];
    bool clean = true;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        atPosition[p] = {};
        atPosition[p].kind = DirectOutputKind::kCopy;
        atPosition[p].tapCount = 1;
        atPosition[p].taps[0] = {inputOf[p] >= 0 ? static_cast<std::uint32_t>(inputOf[p]) : 0u, 1.0f};
    }
    if (plan.remixes) {
        remixer->PrepareMatrix(layout.outputMask, present);
        const RemixColumns gathered = GatherRemixColumns(remixer->matrix, present, block.channels);
        plan.resultMask = gathered.resultMask;
        std::uint32_t written = 0;
        for (const RemixColumn& column : gathered.columns) {
            if (column.position < 0) continue;  // an empty column, or a mask without a buffer
            const auto p = static_cast<std::uint32_t>(column.position);
            if ((written & (1u << p)) != 0) clean = false;
            written |= 1u << p;
            DirectOutput& output = atPosition[p];
            output.kind = DirectOutputKind::kMix;
            output.tapCount = column.tapCount;
            for (std::uint32_t t = 0; t < column.tapCount; ++t)
                output.taps[t] = {static_cast<std::uint32_t>(inputOf[column.taps[t].position]), column.taps[t].gain};
        }
        // A bit that no column writes would leave its slot's old samples in the block.
        if (written != plan.resultMask) clean = false;
    }

    plan.outputCount = layout.outChannels < kSlotCount ? layout.outChannels : kSlotCount;
    for (std::uint32_t c = 0; c < plan.outputCount; ++c) {
        const std::int32_t slot = layout.outputMap.slot[c];
        DirectOutput& output = plan.outputs[c];
        if (!IsSlot(slot)) {
            output.kind = DirectOutputKind::kUntouched;
        } else if ((plan.resultMask & (1u << PositionOfSlot(slot))) == 0) {
            output.kind = DirectOutputKind::kZero;
        } else {
            output = atPosition[PositionOfSlot(slot)];
        }
    }
    plan.direct = clean && layout.outChannels != 0 && ChooseKernels(&plan);
    return plan;
}

const DirectPlan* DirectPath::Rebuild(const DirectLayout& layout, ChannelRemixer* remixer,
                                      const PlanarBlock& block) {
    plan_ = BuildDirectPlan(layout, remixer, block);
    remixerGeneration_ = remixer->matrixGeneration;
    built_ = true;
    return Plan();
}
