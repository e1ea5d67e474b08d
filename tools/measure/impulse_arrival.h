// Where an impulse comes out of the APO: the frame of the largest output sample over every
// channel, counted from the frame at which the impulse went in.
#pragma once

#include <cstdint>
#include <vector>

namespace lfxhost::measure {

struct ImpulseArrival {
    // False when the output is silent from the impulse on.
    bool found = false;
    // Frames from the impulse's input to its peak at the output.
    std::uint64_t delayFrames = 0;
    unsigned channel = 0;
    float peak = 0.0f;
};

// `output` holds `channels` interleaved channels of the whole run; the impulse went in at frame
// `impulseFrame`. The earliest frame wins when several share the peak.
ImpulseArrival FindImpulseArrival(const std::vector<float>& output, unsigned channels, std::uint64_t impulseFrame);

}  // namespace lfxhost::measure
