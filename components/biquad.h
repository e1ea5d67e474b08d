// Second-order IIR sections: the shelf and pass filter designs of the audio-EQ cookbook, and a
// transposed direct form II section that runs them. Coefficients and state are kept in double:
// a shelf at 100 Hz puts its poles close to the unit circle, where float coefficients would
// shift the corner audibly and float state would add noise.
#pragma once

#include "components/filter_state_guard.h"

namespace refcomp {

// Coefficients normalised to a0 = 1.
struct BiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Shelves with slope 1 (the steepest without overshoot); `frequency` is the corner where the
// gain is half the shelf gain in decibels. Frequencies are kept below 45 % of the rate, so a
// design at a low rate stays stable.
BiquadCoefficients LowShelf(double rate, double frequency, double gainDecibels);
BiquadCoefficients HighShelf(double rate, double frequency, double gainDecibels);
// Second-order high-pass; q = 0.7071 gives the Butterworth response.
BiquadCoefficients HighPass(double rate, double frequency, double q);

struct BiquadState {
    double z1 = 0.0;
    double z2 = 0.0;
};

inline float RunBiquad(const BiquadCoefficients& c, BiquadState& s, float input) {
    const double x = static_cast<double>(input);
    const double y = c.b0 * x + s.z1;
    s.z1 = c.b1 * x - c.a1 * y + s.z2;
    s.z2 = c.b2 * x - c.a2 * y;
    return static_cast<float>(y);
}

// Starts a section again from rest once a bad sample has broken its state; once per block.
inline void ResetIfBroken(BiquadState& s) {
    if (!HoldsSignal(s.z1) || !HoldsSignal(s.z2)) s = {};
}

}  // namespace refcomp
