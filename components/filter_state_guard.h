// The guard that keeps a recursive filter from being silenced for good by one bad sample. A NaN or
// an infinity that enters a feedback state never leaves it, so every later output is NaN, and a
// burst near the float limit leaves a finite state so large that the filter outputs infinities
// and then rings far longer than the burst lasted. Each filter checks its state once per block
// and starts again from rest when the state no longer holds a signal: a few comparisons a block,
// and good input never comes near the limit, so its results stay the same bit for bit.
#pragma once

#include <cmath>

namespace refcomp {

// 1e18, 360 dB above full scale: no signal a stream carries builds a state anywhere near it,
// and from there a filter of the components rings down within a few tenths of a second.
constexpr double kFilterStateLimit = 1e18;

// Whether a state value still holds a signal: finite and within the limit (false for NaN).
inline bool HoldsSignal(double state) { return std::fabs(state) <= kFilterStateLimit; }

}  // namespace refcomp
