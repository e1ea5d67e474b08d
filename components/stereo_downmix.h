// The fold-down to stereo shared by the two downmixing components: every present channel goes
// into front left and front right with the gains of the usual 5.1 downmix (centre and surrounds
// at -3 dB, back centre at -6 dB into both sides), and the result is scaled so that the side
// collecting the most power from the channels present gets unit power gain. A stereo block thus
// passes unchanged, and uncorrelated channels of equal level keep their level per side.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"

namespace refcomp {

// Gain of the low-frequency channel in percent, 0 (dropped, as in the usual downmix) to 100.
constexpr std::uint32_t kMaxLfePercent = 100;

class StereoDownmix {
public:
    // The low-frequency channel's gain into both sides, in percent; larger values count as 100.
    void SetLfePercent(std::uint32_t percent);
    // Nonzero when component 1 was not bypassed for the block. A block that then carries no
    // low-frequency channel is taken as upmixed from stereo (the upmixer never writes one): its
    // centre and surrounds only repeat sums and differences of the fronts, so they are folded
    // back at -6 dB instead of -3 dB, which keeps the front image as wide as the source's.
    void SetComponent1Active(std::uint32_t active);

    // Writes the fold-down of frameCount frames into front left and right and sets presentMask to
    // 3. The block's front buffers must exist. Real-time path.
    void Run(PlanarBlock* block) const;

private:
    float lfeGain_ = 0.0f;
    bool component1Active_ = true;
};

}  // namespace refcomp
