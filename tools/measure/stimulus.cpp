#include "tools/measure/stimulus.h"

#include <algorithm>
#include <cmath>

namespace lfxhost::measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The ramps at the ends of a sweep: 10 ms at its low start, 1 ms at its high end, where a
// longer ramp would take away the top of the band.
constexpr double kSweepStartRampSeconds = 0.010;
constexpr double kSweepEndRampSeconds = 0.001;

// Raised-cosine gain for sample i of a ramp of n samples rising from 0 towards 1.
double RampGain(std::size_t i, std::size_t n) { return 0.5 - 0.5 * std::cos(kPi * (static_cast<double>(i) + 0.5) / n); }

}  // namespace

double AmplitudeOf(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

std::vector<float> Impulse(std::size_t frames, std::size_t at, double amplitude) {
    std::vector<float> samples(frames, 0.0f);
    if (at < frames) samples[at] = static_cast<float>(amplitude);
    return samples;
}

std::vector<float> LogSweep(std::uint32_t sampleRate, std::size_t frames, double startHz, double endHz,
                            double amplitude) {
    std::vector<float> samples(frames);
    const double seconds = static_cast<double>(frames) / sampleRate;
    const double rate = std::log(endHz / startHz);
    // The phase is the integral of startHz * exp(rate * t / seconds) over t.
    const double scale = 2.0 * kPi * startHz * seconds / rate;
    const auto startRamp = std::min(frames / 2, static_cast<std::size_t>(kSweepStartRampSeconds * sampleRate));
    const auto endRamp = std::min(frames / 2, static_cast<std::size_t>(kSweepEndRampSeconds * sampleRate));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double value = amplitude * std::sin(scale * (std::exp(rate * t / seconds) - 1.0));
        if (i < startRamp) value *= RampGain(i, startRamp);
        if (frames - 1 - i < endRamp) value *= RampGain(frames - 1 - i, endRamp);
        samples[i] = static_cast<float>(value);
    }
    return samples;
}

std::vector<float> Tone(std::size_t frames, std::uint32_t period, double amplitude) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * (static_cast<double>(i % period) + 0.25) / period));
    }
    return samples;
}

std::vector<float> Placed(const std::vector<float>& signal, std::size_t at, std::size_t length) {
    std::vector<float> samples(length, 0.0f);
    for (std::size_t i = 0; i < signal.size() && at + i < length; ++i) samples[at + i] = signal[i];
    return samples;
}

}  // namespace lfxhost::measure
