// The start-up a fresh APO object goes through before its output is the signal's: ZAVOLFX holds
// its output silent for 3072 frames, then fades it up over 100 ms (a tenth of the frame rate,
// truncated). Every run of the measure verb is a fresh object, so a test signal or a change that
// comes before the start-up's end is measured through it; the verb warns of such times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/measure/measure_options.h"

namespace lfxhost::measure {

// The frames of the start-up at `sampleRate`: the hold, then the fade-up.
std::uint64_t StartUpFrames(std::uint32_t sampleRate);

// One line for each time of the command line that falls inside the start-up at the stream's
// rate: --settle-seconds, where the impulse and the sweep start, and each --change-at.
std::vector<std::string> StartUpWarnings(const MeasureOptions& options);

}  // namespace lfxhost::measure
