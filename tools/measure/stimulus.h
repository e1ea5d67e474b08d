// The test signals of a measurement, as mono sample vectors: an impulse, a logarithmic sweep and a
// steady tone. The measurement feeds the same signal to every input channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lfxhost::measure {

// Full-scale amplitude of a level in dBFS.
double AmplitudeOf(double dbfs);

// `frames` samples of silence with one sample of `amplitude` at `at`.
std::vector<float> Impulse(std::size_t frames, std::size_t at, double amplitude);

// An exponential sine sweep from `startHz` to `endHz` over `frames` samples, its frequency rising
// by the same ratio in every second. Short raised-cosine ramps at both ends keep its edges from
// clicking.
std::vector<float> LogSweep(std::uint32_t sampleRate, std::size_t frames, double startHz, double endHz,
                            double amplitude);

// A sine of `period` samples, so that every window of one period holds the same power. It is
// sampled a quarter sample off its zero crossings, so no sample of it is exactly 0.
std::vector<float> Tone(std::size_t frames, std::uint32_t period, double amplitude);

// `length` samples with `signal` starting at `at`, silence around it.
std::vector<float> Placed(const std::vector<float>& signal, std::size_t at, std::size_t length);

}  // namespace lfxhost::measure
