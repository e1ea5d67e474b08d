/*
 * Derives a sliding RMS level from differences of a cumulative power sum.
 */
#include "tools/measure/level_envelope.h"

#include <algorithm>
#include <cmath>

namespace lfxhost::measure {

// `window` must be at least 1, since each level is divided by the number of frames covered.
std::vector<double> LevelEnvelope(const std::vector<float>& output, unsigned channels, std::uint32_t window) {
    const std::size_t frames = output.size() / channels;
    // Running sums of the frames' mean power, so each window costs two lookups.
    std::vector<double> sums(frames + 1, 0.0);
    for (std::size_t j = 0; j < frames; ++j) {
        double power = 0.0;
        for (unsigned c = 0; c < channels; ++c) {
            const double x = output[j * channels + c];
            power += x * x;
        }
        sums[j + 1] = sums[j] + power / channels;
    }
    std::vector<double> level(frames, 0.0);
    const std::size_t half = window / 2;
    for (std::size_t j = 0; j < frames; ++j) {
        const std::size_t from = j >= half ? j - half : 0;
        // With a window of 4 over 10 frames, frame 5 covers 3 to 6 and frame 9 only 7 to 9.
        const std::size_t to = std::min(frames, from + window);
        level[j] = std::sqrt(std::max(0.0, sums[to] - sums[from]) / static_cast<double>(to - from));
    }
    return level;
}

}  // namespace lfxhost::measure
