// Fused fold-downs for the direct path: interleaved frames of one layout read, mixed into front
// left and right with the loaded matrix's gains in the remixer's order, stored interleaved. Each
// kernel is written for one input layout and the taps that layout's columns have; the direct path
// uses it only when the plan's taps are exactly these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lfx/direct_plan.h"

// The input channels of the two columns' taps, in row order, for one input layout.
struct StereoFoldPattern {
    std::uint32_t inChannels;
    std::uint32_t tapCount;
    std::uint32_t left[4];
    std::uint32_t right[4];
};

// FL+FR+BL+BR -> FL+FR
inline constexpr StereoFoldPattern kQuadToStereo = {4, 2, {0, 2}, {1, 3}};
// FL+FR+FC+BC -> FL+FR
inline constexpr StereoFoldPattern kSurroundToStereo = {4, 3, {0, 2, 3}, {1, 2, 3}};
// FL+FR+FC+LFE+BL+BR -> FL+FR
inline constexpr StereoFoldPattern kFiveOneToStereo = {6, 3, {0, 4, 2}, {1, 5, 2}};
// FL+FR+FC+LFE+BL+BR+SL+SR -> FL+FR
inline constexpr StereoFoldPattern kSevenOneToStereo = {8, 4, {0, 4, 2, 6}, {1, 5, 2, 7}};

// One frame of a fold, the plain way: the tails of the vector kernels.
template <const StereoFoldPattern& kPattern>
inline void FoldFrameToStereo(const DirectPlan& plan, const float* in, float* out) {
    float left = 0.0f;
    float right = 0.0f;
    for (std::uint32_t t = 0; t < kPattern.tapCount; ++t) left = plan.outputs[0].taps[t].gain * in[kPattern.left[t]] + left;
    for (std::uint32_t t = 0; t < kPattern.tapCount; ++t)
        right = plan.outputs[1].taps[t].gain * in[kPattern.right[t]] + right;
    out[0] = left;
    out[1] = right;
}

void FoldQuadToStereoSse2(const DirectPlan&, const float*, float*, std::size_t);
void FoldSurroundToStereoSse2(const DirectPlan&, const float*, float*, std::size_t);
void FoldFiveOneToStereoSse2(const DirectPlan&, const float*, float*, std::size_t);
void FoldSevenOneToStereoSse2(const DirectPlan&, const float*, float*, std::size_t);

void FoldQuadToStereoAvx2(const DirectPlan&, const float*, float*, std::size_t);
void FoldSurroundToStereoAvx2(const DirectPlan&, const float*, float*, std::size_t);
void FoldFiveOneToStereoAvx2(const DirectPlan&, const float*, float*, std::size_t);
void FoldSevenOneToStereoAvx2(const DirectPlan&, const float*, float*, std::size_t);
