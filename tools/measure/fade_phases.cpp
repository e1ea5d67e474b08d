#include "tools/measure/fade_phases.h"

#include <algorithm>
#include <cmath>

namespace lfxhost::measure {
namespace {

// The smallest tolerance on a frame's gain, for an output that repeats itself exactly.
constexpr double kMinTolerance = 1e-6;
// The tolerance is this many times the largest deviation of a settled period from the next.
constexpr double kToleranceMargin = 4.0;

bool SilentFrame(const std::vector<float>& output, unsigned channels, std::uint64_t frame) {
    for (unsigned c = 0; c < channels; ++c) {
        if (output[frame * channels + c] != 0.0f) return false;
    }
    return true;
}

// The longest run of silent frames in [from, to), as [start, end); start == end when none.
void LongestSilence(const std::vector<float>& output, unsigned channels, std::uint64_t from, std::uint64_t to,
                    std::uint64_t* start, std::uint64_t* end) {
    *start = *end = from;
    for (std::uint64_t j = from; j < to;) {
        if (!SilentFrame(output, channels, j)) {
            ++j;
            continue;
        }
        std::uint64_t k = j;
        while (k < to && SilentFrame(output, channels, k)) ++k;
        if (k - j > *end - *start) {
            *start = j;
            *end = k;
        }
        j = k;
    }
}

// One settled period of the output, starting at `start`, that the frames around it are
// compared with.
class SettledPeriod {
public:
    SettledPeriod(const std::vector<float>& output, unsigned channels, std::uint32_t period, std::uint64_t start)
        : output_(output), channels_(channels), period_(period), start_(start) {
        // The period before it shows how closely the output repeats itself.
        double largest = 0.0;
        for (std::uint64_t j = start - period; j < start; ++j) largest = std::max(largest, std::fabs(Gain(j) - 1.0));
        tolerance_ = std::max(kMinTolerance, kToleranceMargin * largest);
    }

    // The least-squares gain of frame j against the matching frame of the period; 1 when that
    // frame is silent and says nothing.
    double Gain(std::uint64_t j) const {
        const std::uint64_t shift = (j + period_ - start_ % period_) % period_;
        const std::uint64_t match = start_ + shift;
        double cross = 0.0;
        double power = 0.0;
        for (unsigned c = 0; c < channels_; ++c) {
            const double x = output_[match * channels_ + c];
            cross += static_cast<double>(output_[j * channels_ + c]) * x;
            power += x * x;
        }
        return power > 0.0 ? cross / power : 1.0;
    }

    bool Faded(std::uint64_t j) const { return std::fabs(Gain(j) - 1.0) > tolerance_; }

    double Level() const {
        double sum = 0.0;
        for (std::uint64_t j = start_; j < start_ + period_; ++j) {
            for (unsigned c = 0; c < channels_; ++c) {
                const double x = output_[j * channels_ + c];
                sum += x * x;
            }
        }
        return std::sqrt(sum / (static_cast<double>(period_) * channels_));
    }

private:
    const std::vector<float>& output_;
    unsigned channels_;
    std::uint64_t period_;
    std::uint64_t start_;
    double tolerance_ = kMinTolerance;
};

}  // namespace

FadePhases FindFadePhases(const std::vector<float>& output, unsigned channels, std::uint32_t period,
                          std::uint64_t changeFrame, std::uint64_t endFrame) {
    FadePhases phases;
    endFrame = std::min<std::uint64_t>(endFrame, output.size() / channels);
    if (changeFrame >= endFrame) return phases;
    LongestSilence(output, channels, changeFrame, endFrame, &phases.holdStart, &phases.holdEnd);
    if (phases.holdEnd - phases.holdStart < kMinHoldFrames) return phases;
    phases.found = true;
    // The fade down begins at the first frame after the change that differs from the output
    // before it; with no two settled periods before the change there is nothing to compare.
    phases.downStart = phases.holdStart;
    if (changeFrame >= 2u * period) {
        const SettledPeriod before(output, channels, period, changeFrame - period);
        phases.levelBefore = before.Level();
        for (std::uint64_t j = changeFrame; j < phases.holdStart; ++j) {
            if (before.Faded(j)) {
                phases.downStart = j;
                break;
            }
        }
    }
    // The fade up ends after the last frame that differs from the settled output at the end.
    phases.upEnd = phases.holdEnd;
    if (endFrame >= phases.holdEnd + 3u * period) {
        const SettledPeriod after(output, channels, period, endFrame - period);
        phases.levelAfter = after.Level();
        for (std::uint64_t j = endFrame - 2u * period; j > phases.holdEnd; --j) {
            if (after.Faded(j - 1)) {
                phases.upEnd = j;
                break;
            }
        }
    }
    return phases;
}

}  // namespace lfxhost::measure
