#include "tools/process/start_up_probe.h"

#include <algorithm>
#include <cmath>

#include "tools/host/apo_driver.h"
#include "tools/host/session.h"
#include "tools/process/interrupts.h"

namespace lfxhost {
namespace {

constexpr double kPi = 3.14159265358979323846;
// -20 dBFS: loud enough to show a fade's last steps, quiet enough to leave a limiter alone.
constexpr float kToneAmplitude = 0.1f;
// Far below a fade's last step, far above the rounding of a steady filter's output.
constexpr float kTolerance = 1e-6f;
constexpr double kToneHz = 1000.0;
constexpr double kHnsPerSecond = 1e7;

// A tone with a whole number of cycles in each period, the same in every channel, so that a
// steady APO's output repeats every period.
void FillTone(std::vector<float>* buffer, std::size_t channels, std::uint32_t periodFrames, std::uint32_t rate) {
    const double cycles = std::max(1.0, std::round(kToneHz * periodFrames / rate));
    for (std::uint32_t j = 0; j < periodFrames; ++j) {
        // The phase keeps the tone off zero even when a period holds a single frame.
        const auto value = static_cast<float>(kToneAmplitude * std::sin(2.0 * kPi * cycles * j / periodFrames + 0.25 * kPi));
        std::fill_n(buffer->begin() + static_cast<std::ptrdiff_t>(j * channels), channels, value);
    }
}

}  // namespace

SteadyStart::SteadyStart(std::size_t channels, std::uint32_t periodFrames, float tolerance)
    : channels_(channels), periodFrames_(periodFrames), tolerance_(tolerance) {}

void SteadyStart::Add(const float* period) {
    const std::size_t samples = channels_ * periodFrames_;
    if (!previous_.empty()) {
        for (std::size_t i = samples; i-- > 0;) {
            if (std::fabs(period[i] - previous_[i]) > tolerance_ || std::isnan(period[i]) != std::isnan(previous_[i])) {
                lastChange_ = position_ + i / channels_ + 1;
                break;
            }
        }
    }
    previous_.assign(period, period + samples);
    position_ += periodFrames_;
}

// A frame that differs from the one a period before it is still part of the start; the output
// repeats from a period before the last such frame.
std::uint64_t SteadyStart::start() const { return lastChange_ > periodFrames_ ? lastChange_ - periodFrames_ : 0; }

bool ProbeStartUp(const StartUpProbe& probe, std::uint64_t* frames, std::string* error) {
    *frames = 0;
    std::string ignored;
    Session endpoint;
    if (!endpoint.Open({.deviceEnumerator = true, .propertyStores = true, .settings = probe.settings}, &ignored)) {
        return true;
    }
    ApoDriver apo;
    ApoDriver::CreateFailure failure;
    NegotiatedFormats formats;
    if (!apo.Create(probe.getClassObject, probe.clsid, &failure) ||
        FAILED(apo.Initialize(probe.clsid, endpoint.endpointStore(), endpoint.systemEffectsStore())) ||
        !apo.Negotiate(probe.file, probe.outputMask, probe.refusedInput, &formats, &ignored)) {
        return true;
    }
    const auto rate = static_cast<std::uint32_t>(formats.input.fFramesPerSecond);
    const auto periodFrames = static_cast<std::uint32_t>(static_cast<std::uint64_t>(rate) * probe.periodMs / 1000);
    if (periodFrames == 0) return true;
    const std::size_t inChannels = formats.input.dwSamplesPerFrame;
    const std::size_t outChannels = formats.output.dwSamplesPerFrame;
    std::vector<float> input(periodFrames * inChannels);
    std::vector<float> output(periodFrames * outChannels);
    HNSTIME latency = 0;
    if (FAILED(apo.Lock({formats.inputType.get(), input.data(), periodFrames},
                        {formats.outputType.get(), output.data(), periodFrames})) ||
        FAILED(apo.GetLatency(&latency)) || latency < 0) {
        return true;
    }
    const auto cap = static_cast<std::uint64_t>(std::llround(kMaxPreRollSeconds * rate));
    // The cap and one period to compare its last frames with.
    const std::uint64_t periods = cap / periodFrames + 2;
    SteadyStart steady(outChannels, periodFrames, kTolerance);
    for (std::uint64_t k = 0; k < periods; ++k) {
        if (InterruptSignal() != 0) {
            *error = "interrupted";
            return false;
        }
        FillTone(&input, inChannels, periodFrames, rate);
        const APO_CONNECTION_PROPERTY result = apo.Process(periodFrames);
        if (result.u32BufferFlags == BUFFER_SILENT) std::fill(output.begin(), output.end(), 0.0f);
        if ((result.u32BufferFlags != BUFFER_VALID && result.u32BufferFlags != BUFFER_SILENT) ||
            result.u32ValidFrameCount != periodFrames) {
            *error = "finding the APO's start on a probe instance: APOProcess gave no valid output for " +
                     std::to_string(periodFrames) + " frames at frame " + std::to_string(k * periodFrames) +
                     "; --pre-roll SECONDS or --engine-stream runs without the probe";
            return false;
        }
        steady.Add(output.data());
    }
    const auto latencyFrames = static_cast<std::uint64_t>(std::llround(static_cast<double>(latency) * rate / kHnsPerSecond));
    const std::uint64_t start = steady.start();
    *frames = std::min(cap, start > latencyFrames ? start - latencyFrames : 0);
    return true;
}

}  // namespace lfxhost
