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

// Durations of the APOProcess calls, in microseconds. Up to kKeptCosts calls are kept exactly;
// beyond that every other kept cost is dropped and only every second call after is kept, and so
// on, so memory stays the same whatever the length while the median and percentiles come from an
// even sample of the whole run. The maximum is always exact.
class CostStatistics {
public:
    static constexpr std::size_t kKeptCosts = 8192;

    CostStatistics() { costs_.reserve(kKeptCosts); }
    void Add(double microseconds);

    // Calls added.
    std::size_t count() const { return static_cast<std::size_t>(added_); }
    // The middle value, or the mean of the two middle values for an even count.
    double Median() const;
    // The nearest-rank percentile: the smallest cost that at least `percent` percent of the calls
    // do not exceed.
    double Percentile(double percent) const;
    double Max() const;

private:
    std::vector<double> costs_;
    std::uint64_t added_ = 0;
    // Only every stride_-th call is kept.
    std::uint64_t stride_ = 1;
    double max_ = 0;
};

}  // namespace lfxhost
