// The magnitude response per output channel, from a sweep and what the APO made of it: the
// spectrum of each output channel divided by the sweep's, read at logarithmically spaced
// frequencies from 20 Hz to the Nyquist frequency.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lfxhost::measure {

// Response points per octave, and the lowest frequency reported.
constexpr int kPointsPerOctave = 24;
constexpr double kLowestHz = 20.0;
// The frequency of the single-figure gain.
constexpr double kSpotHz = 1000.0;
// Gains at or below this are silence: a channel the APO leaves empty.
constexpr double kSilentDb = -200.0;

struct Response {
    // The frequencies of the points, rising from kLowestHz to the Nyquist frequency.
    std::vector<double> frequencies;
    // Per output channel, the gain at each frequency in dB, kSilentDb where there is no output.
    std::vector<std::vector<double>> channelsDb;
    // Per output channel, the gain at kSpotHz in dB.
    std::vector<double> spotDb;
};

// `sweep` is the mono signal fed to every input channel; `output` holds `channels` interleaved
// channels, frame 0 being the frame at which the sweep started, long enough to hold its tail.
Response MeasureResponse(const std::vector<float>& sweep, const std::vector<float>& output, unsigned channels,
                         std::uint32_t sampleRate);

// The frequencies of the response points at this rate.
std::vector<double> ResponseFrequencies(std::uint32_t sampleRate);

}  // namespace lfxhost::measure
