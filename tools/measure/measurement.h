// lfxhost measure: what a developer looks at rather than reads. Three runs of the APO through the
// shared engine, each on a fresh object: an impulse for the latency, a logarithmic sweep for the
// magnitude response of every output channel, and, when setting changes are asked for, a steady
// tone for the level envelope around each change. Every run starts with a stretch of silence,
// so that the APO's own start-up behaviour is over when the test signal arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/measure/apo_run.h"
#include "tools/measure/fade_phases.h"
#include "tools/measure/impulse_arrival.h"
#include "tools/measure/response.h"
#include "tools/timed_change.h"

namespace lfxhost::measure {

struct MeasureRequest {
    RunSetup setup;
    // Times in seconds from the start of the tone.
    std::vector<TimedChange> changes;
    // Level of the impulse, the sweep and the tone.
    double levelDbfs = -20.0;
    double sweepSeconds = 2.0;
    // Silence before the impulse and the sweep.
    double settleSeconds = 0.5;
};

struct ChangeMeasurement {
    TimedChange change;
    std::uint64_t changeFrame = 0;
    FadePhases phases;
    // The envelope around the change for the plot: seconds from the change, and the level in dB
    // relative to the level before it (to full scale when it was silent before).
    std::vector<double> envelopeSeconds;
    std::vector<double> envelopeDb;
};

struct Measurement {
    CLSID clsid{};
    DWORD inputMask = 0;
    DWORD outputMask = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t periodMs = 0;
    double levelDbfs = 0.0;
    unsigned outputChannels = 0;
    // GetLatency's answer, and the same in frames.
    HNSTIME reportedLatencyHns = 0;
    std::uint64_t reportedLatencyFrames = 0;
    ImpulseArrival arrival;
    Response response;
    std::vector<ChangeMeasurement> changes;
};

// Seconds of output kept after the impulse, the sweep and the last change: room for the APO's
// latency, its tail and a fade.
constexpr double kTailSeconds = 1.0;
// Envelope levels below this many dB are drawn at it.
constexpr double kEnvelopeFloorDb = -100.0;

// On failure returns false with the reason in `error`, in one line.
bool Measure(const MeasureRequest& request, Measurement* measurement, std::string* error);

}  // namespace lfxhost::measure
