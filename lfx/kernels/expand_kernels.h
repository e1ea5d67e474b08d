// Direct-path expansions into a wider layout without a remix: every output channel is an input
// channel copied bit for bit, or 0.0 where the block carries nothing. Each kernel is written for
// one layout pair; the direct path uses it only when the plan's steps are exactly these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lfx/direct_plan.h"

// The input channel of each output channel, or -1 for 0.0.
struct ExpansionPattern {
    std::uint32_t inChannels;
    std::uint32_t outChannels;
    std::int32_t source[8];
};

// FL+FR -> FL+FR+BL+BR
inline constexpr ExpansionPattern kStereoToQuad = {2, 4, {0, 1, -1, -1}};
// FL+FR -> FL+FR+FC+LFE+BL+BR
inline constexpr ExpansionPattern kStereoToFiveOne = {2, 6, {0, 1, -1, -1, -1, -1}};
// FL+FR -> FL+FR+FC+LFE+BL+BR+SL+SR
inline constexpr ExpansionPattern kStereoToSevenOne = {2, 8, {0, 1, -1, -1, -1, -1, -1, -1}};
// FL+FR+FC+LFE+BL+BR -> FL+FR+FC+LFE+BL+BR+SL+SR
inline constexpr ExpansionPattern kFiveOneToSevenOne = {6, 8, {0, 1, 2, 3, 4, 5, -1, -1}};

void ExpandStereoToQuadSse2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandStereoToFiveOneSse2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandStereoToSevenOneSse2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandFiveOneToSevenOneSse2(const DirectPlan&, const float*, float*, std::size_t);

void ExpandStereoToQuadAvx2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandStereoToFiveOneAvx2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandStereoToSevenOneAvx2(const DirectPlan&, const float*, float*, std::size_t);
void ExpandFiveOneToSevenOneAvx2(const DirectPlan&, const float*, float*, std::size_t);
