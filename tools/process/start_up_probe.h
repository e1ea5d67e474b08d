// How long an APO's stream start lasts. An APO may start a stream muted or fading up (the engine
// plays that start as it is); to give a whole file without it, the run first feeds silence until
// the start is over. A probe instance, set up like the run's own, is fed a steady tone for up to
// the cap: the start has ended where its output becomes periodic with the tone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/host/format_negotiation.h"
#include "tools/host/module_loader.h"
#include "tools/setting.h"

namespace lfxhost {

// The longest start a probe looks for, in seconds.
constexpr double kMaxPreRollSeconds = 2.0;

// Finds the first frame from which the output repeats itself period after period: fed a tone of
// whole cycles per period, a steady APO's output does, bit for bit or within `tolerance`.
class SteadyStart {
public:
    SteadyStart(std::size_t channels, std::uint32_t periodFrames, float tolerance);
    // The next period's output, `periodFrames` frames.
    void Add(const float* period);
    // The first frame of the steady output seen so far (0 when it was steady from the start).
    std::uint64_t start() const;

private:
    std::size_t channels_;
    std::uint32_t periodFrames_;
    float tolerance_;
    std::vector<float> previous_;
    std::uint64_t position_ = 0;
    // One past the last frame that differed from the frame a period before it.
    std::uint64_t lastChange_ = 0;
};

struct StartUpProbe {
    GetClassObjectFunction getClassObject = nullptr;
    CLSID clsid{};
    std::vector<Setting> settings;
    UNCOMPRESSEDAUDIOFORMAT file{};
    DWORD outputMask = 0;
    RefusedInput refusedInput = RefusedInput::kConvert;
    std::uint32_t periodMs = 10;
};

// The frames of silence at the APO's rate to feed before the file so that its first frame leaves
// the APO after the start is over: the start's length less the latency, at most the cap.
// `*frames` is 0 when a probe instance cannot be set up (the run's own instance then reports
// why). False with the reason in `error` when the probe's processing fails.
bool ProbeStartUp(const StartUpProbe& probe, std::uint64_t* frames, std::string* error);

}  // namespace lfxhost
