// ZAVOLFX hosting the six reference components in-process, driven as the audio engine drives it:
// the components' class objects in the process's class table behind the module's own
// CoCreateInstance calls, a fake endpoint enumerator, and the settings in a fake property store.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace component_tests {

struct ChainSetup {
    std::uint32_t inputMask = 0x3;
    std::uint32_t outputMask = 0x3;
    // Values in the system-effects store at Initialize; a setting left out reads as 0.
    std::vector<std::pair<const PROPERTYKEY*, UINT32>> settings;
};

struct ChainOutput {
    // Interleaved, as many frames as the input.
    std::vector<float> samples;
    unsigned channels = 0;
    // GetLatency after the lock, in frames.
    std::uint32_t latencyFrames = 0;
};

// Runs `input` (interleaved frames of the input mask's channels, at 48000 Hz) through a new
// object, one APOProcess call per period of `periodFrames`. Records a gtest failure and returns
// an empty output when a call the engine makes fails.
ChainOutput RunReferenceChain(const ChainSetup& setup, const std::vector<float>& input, UINT32 periodFrames);

}  // namespace component_tests
