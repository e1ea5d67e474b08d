// A test signal for trying a processing chain by ear and by measurement: a sine tone per channel
// at a distinct frequency, so channels can be told apart after remixing, plus a click on every
// channel at each whole second, so delays show up as shifted clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wave {

// Writes `seconds` of the signal at `sampleRate` as 32-bit float with `channels` channels and
// `channelMask` (0 for none). Channel c carries a sine of 220 Hz x (c + 1) at amplitude 0.25; the
// click is one sample of 0.5 added on every channel, so no sample exceeds 0.75. Returns false with
// the reason in `error`; nothing is left at `path` on failure. `stopped`, when given, is asked
// before every block: true ends the write as a failure ("stopped").
bool WriteTestSignal(const std::string& path, std::uint16_t channels, std::uint32_t channelMask,
                     std::uint32_t sampleRate, double seconds, std::string* error,
                     const std::function<bool()>& stopped = {});

}  // namespace wave
