/*
 * Folds a block to stereo in place: the present channels are collected with their gains, one scale
 * is derived from the summed squares, the mix goes into the front buffers, and the mask is
 * narrowed. The setters only store values, so a change takes effect from the next Run, which
 * itself keeps nothing between blocks.
 */
#include "components/stereo_downmix.h"

#include <algorithm>
#include <cmath>

#include "components/block_channels.h"
#include "components/stereo_mix.h"

namespace refcomp {

namespace {

constexpr float kMinus3Db = 0.70710677f;
constexpr float kMinus6Db = 0.5f;

struct Gains {
    float left;
    float right;
};

}  // namespace

void StereoDownmix::SetLfePercent(std::uint32_t percent) {
    lfeGain_ = static_cast<float>(std::min(percent, kMaxLfePercent)) / 100.0f;
}

void StereoDownmix::SetComponent1Active(std::uint32_t active) { component1Active_ = active != 0; }

void StereoDownmix::Run(PlanarBlock* block) const {
    const bool upmixed = component1Active_ && (block->presentMask & PositionBit(kLowFrequency)) == 0;
    const float derived = upmixed ? kMinus6Db : kMinus3Db;
    const struct {
        std::uint32_t position;
        Gains gains;
    } table[] = {
        {kFrontLeft, {1.0f, 0.0f}},       {kFrontRight, {0.0f, 1.0f}},
        {kFrontCenter, {derived, derived}}, {kLowFrequency, {lfeGain_, lfeGain_}},
        {kBackLeft, {derived, 0.0f}},     {kBackRight, {0.0f, derived}},
        {kSideLeft, {derived, 0.0f}},     {kSideRight, {0.0f, derived}},
        {kBackCenter, {kMinus6Db, kMinus6Db}},
    };

    MixInput inputs[kSlotCount];
    std::uint32_t count = 0;
    double powerLeft = 0.0;
    double powerRight = 0.0;
    for (const auto& entry : table) {
        const float* samples = PresentChannel(*block, entry.position);
        if (samples == nullptr) continue;
        inputs[count++] = {samples, entry.gains.left, entry.gains.right};
        powerLeft += static_cast<double>(entry.gains.left) * entry.gains.left;
        powerRight += static_cast<double>(entry.gains.right) * entry.gains.right;
    }
    const double power = std::max(powerLeft, powerRight);
    // One scale for both sides keeps the left-right balance. With fronts, centre and back pair at
    // -3 dB and no low-frequency gain, each side sums to 1 + 0.5 + 0.5 = 2, giving about 0.707.
    // Power is zero when no channel is present or only a low-frequency channel at gain 0; the test
    // then avoids dividing by zero.
    const float scale = power > 0.0 ? static_cast<float>(1.0 / std::sqrt(power)) : 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        inputs[k].left *= scale;
        inputs[k].right *= scale;
    }

    // The fronts are inputs too; the mix reads each frame's inputs before it writes the frame.
    MixToStereo(inputs, count, block->frameCount, block->channels[kFrontLeft], block->channels[kFrontRight]);
    block->presentMask = kStereoMask;
}

}  // namespace refcomp
