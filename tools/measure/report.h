// The results of `lfxhost measure` on standard output: as lines for people or as one JSON object.
#pragma once

#include <string>

#include "tools/measure/measurement.h"

namespace lfxhost::measure {

// The text lists the response at the octave frequencies up to the Nyquist frequency; the JSON
// object holds every point of it.
std::string FormatMeasurementText(const Measurement& measurement);
std::string FormatMeasurementJson(const Measurement& measurement);

// The setting of a change as NAME=VALUE.
std::string ChangeText(const TimedChange& change);

// GetLatency's figure against the impulse's: "matches", or how far apart they are.
std::string LatencyVerdict(const Measurement& measurement);

}  // namespace lfxhost::measure
