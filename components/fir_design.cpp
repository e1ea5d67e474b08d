/*
 * Computes band-pass taps as the difference of two ideal low-passes, shaped by a window.
 * Frequencies are divided by the rate first, so the sinc works in cycles per frame.
 */
#include "components/fir_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace refcomp {

namespace {

// The ideal low-pass with cut-off `cutoff` (in cycles per frame) at distance n from the centre.
double SincLowPass(double cutoff, double n) {
    // The limit at the centre tap, where the formula below would divide 0 by 0.
    if (n == 0.0) return 2.0 * cutoff;
    const double x = 2.0 * std::numbers::pi * cutoff * n;
    return std::sin(x) / (std::numbers::pi * n);
}

double Blackman(std::uint32_t k, std::uint32_t tapCount) {
    // A single tap would make the divisor below 0.
    if (tapCount == 1) return 1.0;
    const double phase = 2.0 * std::numbers::pi * k / (tapCount - 1);
    return 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
}

}  // namespace

std::uint32_t FirTapCount(double rate, double seconds) {
    // Rounding half the span keeps the count odd: 48000 Hz and 0.010 s give 240, hence 481 taps.
    const double half = std::round(rate * seconds / 2.0);
    const double taps = 2.0 * half + 1.0;
    return static_cast<std::uint32_t>(std::clamp(taps, 1.0, static_cast<double>(kMaxFirTaps)));
}

void DesignBandPass(double rate, double low, double high, std::uint32_t tapCount, float* taps) {
    const double upper = std::min(high, 0.45 * rate) / rate;
    // Holding the lower edge to half the upper one keeps the band from vanishing at low rates.
    const double lower = std::min(low, 0.5 * upper * rate) / rate;
    const double centre = (tapCount - 1) / 2.0;
    for (std::uint32_t k = 0; k < tapCount; ++k) {
        const double n = k - centre;
        const double ideal = SincLowPass(upper, n) - SincLowPass(lower, n);
        taps[k] = static_cast<float>(ideal * Blackman(k, tapCount));
    }
}

}  // namespace refcomp
