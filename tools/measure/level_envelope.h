// The level of the output over time: for every frame, the RMS over all channels of a window of
// frames centred on it. Fed with a tone whose period is the window, a steady output has a
// constant level, so a fade shows from its first frames on.
#pragma once

#include <cstdint>
#include <vector>

namespace lfxhost::measure {

// `output` holds `channels` interleaved channels; the result has one linear RMS level per frame.
// Windows that reach past either end count only the frames inside.
std::vector<double> LevelEnvelope(const std::vector<float>& output, unsigned channels, std::uint32_t window);

}  // namespace lfxhost::measure
