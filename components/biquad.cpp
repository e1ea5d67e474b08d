/*
 * Turns a rate, a corner frequency and a gain or q into the five coefficients that RunBiquad
 * consumes. Each design maps the corner to an angular frequency, builds its unscaled polynomial
 * terms and passes them to Normalised, which divides out a0. The functions hold no state, so a
 * result can be reused until the rate or a setting changes.
 */
#include "components/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace refcomp {

namespace {

// Angular frequency of `frequency`, kept below 45 % of the rate.
double AngularFrequency(double rate, double frequency) {
    // std::clamp needs its lower bound not above its upper, so the rate must be at least about
    // 2.23. At 8000 a request for 5000 becomes 3600.
    const double limited = std::clamp(frequency, 1.0, 0.45 * rate);
    return 2.0 * std::numbers::pi * limited / rate;
}

BiquadCoefficients Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    BiquadCoefficients c;
    c.b0 = b0 / a0;
    c.b1 = b1 / a0;
    c.b2 = b2 / a0;
    c.a1 = a1 / a0;
    c.a2 = a2 / a0;
    return c;
}

// The shelf terms shared by both shelf designs: A, cos w0 and 2 sqrt(A) alpha for slope 1.
struct ShelfTerms {
    double a;
    double cosine;
    double twoRootAAlpha;
};

ShelfTerms Shelf(double rate, double frequency, double gainDecibels) {
    const double w0 = AngularFrequency(rate, frequency);
    // Dividing by 40 gives the square root of the linear gain: 6 dB gives a = 1.41, and the shelf
    // reaches a * a, about 2.
    const double a = std::pow(10.0, gainDecibels / 40.0);
    // At slope 1 the cookbook's gain-dependent term vanishes, leaving the factor sqrt 2.
    const double alpha = std::sin(w0) / 2.0 * std::numbers::sqrt2;
    return {a, std::cos(w0), 2.0 * std::sqrt(a) * alpha};
}

}  // namespace

BiquadCoefficients LowShelf(double rate, double frequency, double gainDecibels) {
    const ShelfTerms t = Shelf(rate, frequency, gainDecibels);
    const double a = t.a;
    return Normalised(a * ((a + 1.0) - (a - 1.0) * t.cosine + t.twoRootAAlpha),
                      2.0 * a * ((a - 1.0) - (a + 1.0) * t.cosine),
                      a * ((a + 1.0) - (a - 1.0) * t.cosine - t.twoRootAAlpha),
                      (a + 1.0) + (a - 1.0) * t.cosine + t.twoRootAAlpha,
                      -2.0 * ((a - 1.0) + (a + 1.0) * t.cosine),
                      (a + 1.0) + (a - 1.0) * t.cosine - t.twoRootAAlpha);
}

BiquadCoefficients HighShelf(double rate, double frequency, double gainDecibels) {
    const ShelfTerms t = Shelf(rate, frequency, gainDecibels);
    const double a = t.a;
    // This is the low shelf with the cosine and both middle terms negated, which mirrors the
    // spectrum.
    return Normalised(a * ((a + 1.0) + (a - 1.0) * t.cosine + t.twoRootAAlpha),
                      -2.0 * a * ((a - 1.0) + (a + 1.0) * t.cosine),
                      a * ((a + 1.0) + (a - 1.0) * t.cosine - t.twoRootAAlpha),
                      (a + 1.0) - (a - 1.0) * t.cosine + t.twoRootAAlpha,
                      2.0 * ((a - 1.0) - (a + 1.0) * t.cosine),
                      (a + 1.0) - (a - 1.0) * t.cosine - t.twoRootAAlpha);
}

BiquadCoefficients HighPass(double rate, double frequency, double q) {
    const double w0 = AngularFrequency(rate, frequency);
    const double cosine = std::cos(w0);
    // q must be above zero; a positive alpha keeps a2 below 1 in magnitude, as stability requires.
    const double alpha = std::sin(w0) / (2.0 * q);
    // The numerator terms sum to zero, so a constant input decays to silence.
    return Normalised((1.0 + cosine) / 2.0, -(1.0 + cosine), (1.0 + cosine) / 2.0, 1.0 + alpha,
                      -2.0 * cosine, 1.0 - alpha);
}

}  // namespace refcomp
