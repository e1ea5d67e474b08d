// One run of the APO over a signal held in memory, through the shared engine: the signal goes to
// a wave file in a private temporary folder, the engine runs the APO over it exactly as it runs a
// user's file, and its output is read back. The folder is removed whatever the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/process/engine.h"
#include "tools/setting.h"
#include "tools/timed_change.h"

namespace lfxhost::measure {

// What stays the same for every run of one measurement.
struct RunSetup {
    GetClassObjectFunction getClassObject = nullptr;
    CLSID clsid{};
    std::vector<Setting> settings;
    DWORD inputMask = KSAUDIO_SPEAKER_STEREO;
    DWORD outputMask = KSAUDIO_SPEAKER_STEREO;
    std::uint32_t sampleRate = 48000;
    std::uint32_t periodMs = 10;
};

struct RunResult {
    // The output, interleaved, as long as the input.
    std::vector<float> output;
    unsigned outputChannels = 0;
    HNSTIME latencyHns = 0;
    std::uint64_t latencyFrames = 0;
    int changesDelivered = 0;
};

// Feeds `signal` to every input channel, with `changes` made at their times. On failure returns
// false with the reason in `error`.
bool RunApo(const RunSetup& setup, const std::vector<float>& signal, const std::vector<TimedChange>& changes,
            RunResult* result, std::string* error);

}  // namespace lfxhost::measure
