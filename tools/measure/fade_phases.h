// The phases of the fade around a setting change, found in the output of a steady tone: the fade
// down from the output before the change, the silent hold, in which every channel is exactly 0,
// and the fade up to the output after it. The tone has a whole number of samples per period, so
// the settled output repeats with that period; each frame is compared with the matching frame of
// a settled period before the change (for the fade down) or at the end of the stretch (for the
// fade up), and a frame whose gain against it differs from 1 belongs to a fade. The tolerance is
// taken from how closely the settled output repeats itself, so an exact output gives frame-exact
// phases.
#pragma once

#include <cstdint>
#include <vector>

namespace lfxhost::measure {

// A hold shorter than this is taken for a chance run of zeros, not a hold.
constexpr std::uint64_t kMinHoldFrames = 16;

struct FadePhases {
    // False when no silent hold follows the change.
    bool found = false;
    // Frames of the run: the first faded frame, the first and one past the last silent frame,
    // and one past the last faded frame of the fade up.
    std::uint64_t downStart = 0;
    std::uint64_t holdStart = 0;
    std::uint64_t holdEnd = 0;
    std::uint64_t upEnd = 0;
    // Linear RMS levels of the settled output before and after the change; 0 when the stretch
    // has no settled period there.
    double levelBefore = 0.0;
    double levelAfter = 0.0;
};

// `output` holds `channels` interleaved channels of a tone of `period` samples; the change was
// made at `changeFrame`, and the output from there to `endFrame` belongs to it.
FadePhases FindFadePhases(const std::vector<float>& output, unsigned channels, std::uint32_t period,
                          std::uint64_t changeFrame, std::uint64_t endFrame);

}  // namespace lfxhost::measure
