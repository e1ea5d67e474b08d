// Linear-phase FIR designs: windowed-sinc band-pass filters of odd length, symmetric about their
// centre tap, so their delay is exactly (taps - 1) / 2 frames at every frequency.
#pragma once

#include <cstdint>

namespace refcomp {

// The longest filter a component holds. Its delay of 511 frames stays far inside the host's
// bypass delay lines.
constexpr std::uint32_t kMaxFirTaps = 1023;

// An odd tap count spanning `seconds` of signal at `rate`, limited to kMaxFirTaps. At the
// highest rates the limit trades a little low-frequency resolution for bounded work per frame.
std::uint32_t FirTapCount(double rate, double seconds);

// Band-pass from `low` to `high` Hz (the -6 dB edges), a difference of two sinc low-passes under
// a Blackman window, whose side lobes stay below -74 dB so the stop bands are flat. Edges are
// kept inside 45 % of the rate. `taps` receives `tapCount` values; `tapCount` must be odd.
void DesignBandPass(double rate, double low, double high, std::uint32_t tapCount, float* taps);

}  // namespace refcomp
