/*
 * Collects signal levels and call costs as a run proceeds and derives the figures on request.
 * SignalStatistics needs only running totals, so its Add can take blocks of any length.
 * CostStatistics holds a thinned list in call order; Median and Percentile sort copies, because
 * the thinning in Add depends on that order.
 */
#include "tools/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lfxhost {

SignalStatistics::SignalStatistics(unsigned channels)
    : peak_(channels, 0.0), sumOfSquares_(channels, 0.0), nonFinite_(channels, 0) {}

void SignalStatistics::Add(const float* interleaved, std::size_t frames) {
    const std::size_t channels = peak_.size();
    for (std::size_t j = 0; j < frames; ++j) {
        for (std::size_t c = 0; c < channels; ++c) {
            const double x = interleaved[j * channels + c];
            // A single NaN or infinity would spoil the channel's sum for the rest of the run, so
            // such samples are only counted.
            if (!std::isfinite(x)) {
                ++nonFinite_[c];
                continue;
            }
            const double magnitude = std::fabs(x);
            peak_[c] = std::max(peak_[c], magnitude);
            sumOfSquares_[c] += x * x;
            // Strictly greater: a sample of exactly 1.0 or -1.0 is not counted as clipped.
            if (magnitude > 1.0) ++clipped_;
        }
    }
    frames_ += frames;
}

double SignalStatistics::Peak(unsigned channel) const {
    // One non-finite sample is enough to report an infinite peak, which ToDbfs passes on as
    // infinity.
    return nonFinite_[channel] > 0 ? std::numeric_limits<double>::infinity() : peak_[channel];
}

std::uint64_t SignalStatistics::nonFiniteSamples() const {
    std::uint64_t total = 0;
    for (const std::uint64_t count : nonFinite_) total += count;
    return total;
}

double SignalStatistics::Rms(unsigned channel) const {
    if (frames_ == 0) return 0.0;
    return std::sqrt(sumOfSquares_[channel] / static_cast<double>(frames_));
}

double ToDbfs(double level) {
    if (level <= 0.0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(level);
}

void CostStatistics::Add(double microseconds) {
    // Taken before the stride can drop the call, which keeps the maximum exact; the first cost
    // seeds it.
    max_ = costs_.empty() && added_ == 0 ? microseconds : std::max(max_, microseconds);
    if (added_++ % stride_ != 0) return;
    // With stride 1 the list is full when call index 8192 arrives: indices 0, 2, ... 8190 stay,
    // the stride becomes 2, and 8192, a multiple of 2, is appended as entry 4097.
    if (costs_.size() == kKeptCosts) {
        // Keep the calls at even multiples of the stride: an even sample at twice the stride.
        for (std::size_t i = 0; i < kKeptCosts / 2; ++i) costs_[i] = costs_[2 * i];
        costs_.resize(kKeptCosts / 2);
        stride_ *= 2;
        if ((added_ - 1) % stride_ != 0) return;
    }
    costs_.push_back(microseconds);
}

double CostStatistics::Median() const {
    if (costs_.empty()) return 0.0;
    std::vector<double> sorted = costs_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) return sorted[middle];
    return (sorted[middle - 1] + sorted[middle]) / 2.0;
}

double CostStatistics::Percentile(double percent) const {
    if (costs_.empty()) return 0.0;
    std::vector<double> sorted = costs_;
    std::sort(sorted.begin(), sorted.end());
    // For 250 costs and 99 percent the rank is ceil(247.5) = 248, so index 247 is returned.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
    // A rank below 1 must not reach the subtraction, where the unsigned index would wrap; the min
    // below caps percentages above 100.
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double CostStatistics::Max() const { return max_; }

}  // namespace lfxhost
