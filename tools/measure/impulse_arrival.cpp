/*
 * Scans the interleaved output from the impulse's frame on for the largest absolute sample.
 */
#include "tools/measure/impulse_arrival.h"

#include <cmath>

namespace lfxhost::measure {

ImpulseArrival FindImpulseArrival(const std::vector<float>& output, unsigned channels, std::uint64_t impulseFrame) {
    ImpulseArrival arrival;
    const std::uint64_t frames = output.size() / channels;
    for (std::uint64_t j = impulseFrame; j < frames; ++j) {
        for (unsigned c = 0; c < channels; ++c) {
            const float magnitude = std::fabs(output[j * channels + c]);
            // Strictly greater, so a later equal sample does not replace the first; peak starts at
            // 0, so silence leaves found false.
            if (magnitude > arrival.peak) {
                arrival = {true, j - impulseFrame, c, magnitude};
            }
        }
    }
    return arrival;
}

}  // namespace lfxhost::measure
