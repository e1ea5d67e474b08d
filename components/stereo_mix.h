// The mix at the heart of the fold-down to stereo: every output frame is the sum, from 0 and in
// input order, of each input's sample times its gain into that side. Every version computes each
// frame in that order, so all give the same bits.
#pragma once

#include <cstdint>

#include "platform/cpu_features.h"

namespace refcomp {

// One input with its gains into the two sides.
struct MixInput {
    const float* samples;
    float left;
    float right;
};

// The version of the active instruction set. `left` and `right` may be inputs too: each frame's
// inputs are all read before that frame is written.
void MixToStereo(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right);

// The plain reference, frame by frame.
void MixToStereoPlain(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right);
// Four (SSE2) or eight (AVX2) frames at a time.
void MixToStereoSse2(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right);
ZAVO_TARGET_AVX2 void MixToStereoAvx2(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left,
                                      float* right);

// Frame i in the order above; the vector versions finish their last frames with it.
inline void MixFrame(const MixInput* inputs, std::uint32_t count, std::uint32_t i, float* left, float* right) {
    float l = 0.0f;
    float r = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float x = inputs[k].samples[i];
        l = l + inputs[k].left * x;
        r = r + inputs[k].right * x;
    }
    left[i] = l;
    right[i] = r;
}

}  // namespace refcomp
