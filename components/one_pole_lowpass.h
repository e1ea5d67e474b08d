// A first-order low-pass, the gentle 6 dB per octave slope of a head-shadow model.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/filter_state_guard.h"

namespace refcomp {

class OnePoleLowPass {
public:
    // Sets the -3 dB corner; the state is kept so a retune does not click.
    void Design(double rate, double frequency) {
        const double limited = std::clamp(frequency, 1.0, 0.45 * rate);
        coefficient_ = 1.0 - std::exp(-2.0 * std::numbers::pi * limited / rate);
    }
    void Reset() { state_ = 0.0; }
    // Starts again from rest once a bad sample has broken the state; once per block.
    void ResetIfBroken() {
        if (!HoldsSignal(state_)) Reset();
    }
    float Run(float input) {
        state_ += coefficient_ * (static_cast<double>(input) - state_);
        return static_cast<float>(state_);
    }

private:
    double coefficient_ = 1.0;
    double state_ = 0.0;
};

}  // namespace refcomp
