// The measurements of a run: level statistics of the output signal per channel, and the cost of
// the APOProcess calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lfxhost {

// Peak, RMS and clipping of interleaved float frames, per channel, over everything added.
class SignalStatistics {
public:
    explicit SignalStatistics(unsigned channels);

    void Add(const float* interleaved, std::size_t frames);

    unsigned channels() const { return static_cast<unsigned>(peak_.size()); }
    std::uint64_t frames() const { return frames_; }
    // Largest magnitude of the channel, and its root mean square; 0 before any frame.
    double Peak(unsigned channel) const;
    double Rms(unsigned channel) const;
    // Samples of all channels whose magnitude exceeds 1, the full scale of float audio.
    std::uint64_t clippedSamples() const { return clipped_; }
    // NaN and infinite samples, of one channel and of all; peak and RMS leave them out.
    std::uint64_t NonFinite(unsigned channel) const { return nonFinite_[channel]; }
    std::uint64_t nonFiniteSamples() const;

private:
    std::vector<double> peak_;
    std::vector<double> sumOfSquares_;
    std::vector<std::uint64_t> nonFinite_;
    std::uint64_t frames_ = 0;
    std::uint64_t clipped_ = 0;
};

// A level in decibels relative to full scale: 20 log10(level); minus infinity for 0.
double ToDbfs(double level);

// Durations of the APOProcess calls, in microseconds.
class CostStatistics {
public:
    void Reserve(std::size_t count) { costs_.reserve(count); }
    void Add(double microseconds) { costs_.push_back(microseconds); }

    std::size_t count() const { return costs_.size(); }
    // The middle value, or the mean of the two middle values for an even count.
    double Median() const;
    // The nearest-rank percentile: the smallest cost that at least `percent` percent of the calls
    // do not exceed.
    double Percentile(double percent) const;
    double Max() const;

private:
    std::vector<double> costs_;
};

}  // namespace lfxhost
