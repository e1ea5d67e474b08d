// Check 7, processing: every frame count from 0 to the locked maximum, with the output's frame
// count and flags as the contract says; an output buffer filled with NaN comes back finite for
// finite input; a valid period of 0 frames gets a valid output of 0 frames and no sample written;
// NaN, infinity and denormal input poison the output for a bounded number of
// periods only; the canaries past the end of every buffer stay untouched; BUFFER_SILENT input is
// answered; and the caller's MXCSR is unchanged after Initialize, the format queries, the lock
// and every APOProcess.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/audio_format.h"
#include "tools/check/check_support.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// Once the input is finite again, the output must be finite within this many periods (1 s at
// 10 ms): enough for any sensible fade or filter to flush, short enough to be a bug if exceeded.
constexpr int kRecoveryPeriods = 100;
constexpr double kPi = 3.14159265358979323846;

// A quiet sine on every input channel, continuing across calls.
class Signal {
public:
    void Fill(Stream& stream, UINT32 frames) {
        const DWORD channels = stream.inputChannels();
        for (UINT32 j = 0; j < frames; ++j, ++position_) {
            const float value = static_cast<float>(0.25 * std::sin(2.0 * kPi * 997.0 * static_cast<double>(position_) / 48000.0));
            for (DWORD c = 0; c < channels; ++c) stream.input()[j * channels + c] = value;
        }
    }

private:
    std::uint64_t position_ = 0;
};

void FillOutputWithNan(Stream& stream) {
    const std::size_t samples = static_cast<std::size_t>(stream.maxFrames()) * stream.outputChannels();
    std::fill(stream.output(), stream.output() + samples, std::numeric_limits<float>::quiet_NaN());
}

// One call with the contract's checks on its answer; empty when it keeps them.
std::string CheckedCall(Stream& stream, UINT32 frames, bool finiteInput, MxcsrWatch& mxcsr) {
    FillOutputWithNan(stream);
    const APO_CONNECTION_PROPERTY output = stream.Process(frames);
    const std::string call = "APOProcess with " + Count(frames, "frames");
    if (mxcsr.Changed("APOProcess")) return call + " changed the caller's MXCSR";
    if (!stream.CanariesIntact()) return call + " wrote past the end of a buffer";
    if (output.u32BufferFlags != BUFFER_VALID && output.u32BufferFlags != BUFFER_SILENT) {
        return call + " left the output flagged " + std::to_string(output.u32BufferFlags);
    }
    if (output.u32ValidFrameCount != frames) {
        return call + " produced " + Count(output.u32ValidFrameCount, "frames");
    }
    if (finiteInput && output.u32BufferFlags == BUFFER_VALID &&
        !AllFinite(stream.output(), static_cast<std::size_t>(frames) * stream.outputChannels())) {
        return call + " left NaN or infinity in the output for finite input";
    }
    return {};
}

// A valid period of no frames: the engine expects a valid output of no frames, and nothing
// written into the output buffer.
std::string CheckEmptyPeriod(Stream& stream) {
    stream.FillOutputWithCanaries();
    const APO_CONNECTION_PROPERTY output = stream.Process(0, BUFFER_VALID);
    const bool untouched = stream.OutputUntouched();
    std::fill(stream.output(), stream.output() + static_cast<std::size_t>(stream.maxFrames()) * stream.outputChannels(), 0.0f);
    if (output.u32ValidFrameCount != 0) {
        return "APOProcess with a valid period of 0 frames produced " + Count(output.u32ValidFrameCount, "frames");
    }
    if (output.u32BufferFlags != BUFFER_VALID) {
        return "APOProcess with a valid period of 0 frames left the output flagged " + std::to_string(output.u32BufferFlags) +
               " instead of BUFFER_VALID";
    }
    if (!untouched) return "APOProcess with a valid period of 0 frames wrote into the output buffer";
    return {};
}

std::string CheckSilentBuffer(Stream& stream, UINT32 frames) {
    FillOutputWithNan(stream);
    const APO_CONNECTION_PROPERTY output = stream.Process(frames, BUFFER_SILENT);
    if (output.u32ValidFrameCount != frames) {
        return "APOProcess with BUFFER_SILENT input produced " + Count(output.u32ValidFrameCount, "frames") + " for " +
               Count(frames, "frames");
    }
    if (output.u32BufferFlags == BUFFER_SILENT) return {};
    if (output.u32BufferFlags != BUFFER_VALID) return "APOProcess with BUFFER_SILENT input left the output invalid";
    if (!AllFinite(stream.output(), static_cast<std::size_t>(frames) * stream.outputChannels())) {
        return "APOProcess with BUFFER_SILENT input flagged the output valid but left NaN in it";
    }
    return {};
}

float Denormal() { return std::numeric_limits<float>::denorm_min() * 3.0f; }

// Feeds one period of each special value, then finite input, and counts the periods until the
// output is finite again.
std::string CheckSpecialValues(Stream& stream, Signal& signal, MxcsrWatch& mxcsr) {
    const UINT32 frames = PeriodFrames(stream.pair());
    const struct {
        const char* name;
        float value;
    } specials[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"denormal", Denormal()},
    };
    for (const auto& special : specials) {
        const std::size_t samples = static_cast<std::size_t>(frames) * stream.inputChannels();
        std::fill(stream.input(), stream.input() + samples, special.value);
        stream.input()[0] = 0.0f;
        stream.Process(frames);
        mxcsr.Changed("APOProcess");
        int period = 0;
        for (;; ++period) {
            if (period == kRecoveryPeriods) {
                return std::string("after one period of ") + special.name + " input the output is still not finite " +
                       std::to_string(kRecoveryPeriods) + " periods later";
            }
            signal.Fill(stream, frames);
            FillOutputWithNan(stream);
            const APO_CONNECTION_PROPERTY output = stream.Process(frames);
            if (mxcsr.Changed("APOProcess")) return "APOProcess changed the caller's MXCSR";
            if (output.u32BufferFlags == BUFFER_SILENT ||
                AllFinite(stream.output(), static_cast<std::size_t>(frames) * stream.outputChannels())) {
                break;
            }
        }
    }
    return {};
}

}  // namespace

Result ProcessingCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    std::string error;
    if (!endpoint.Ready(&error) || !CreateApo(target, &apo, &error)) return Fail(error);
    MxcsrWatch mxcsr;
    const HRESULT initialized = InitializeApo(target, endpoint, &apo);
    if (mxcsr.Changed("Initialize")) return Fail("Initialize changed the caller's MXCSR");
    if (FAILED(initialized)) return Fail("Initialize failed: " + HresultText(initialized));
    const std::vector<FormatPair> pairs = AcceptedPairs(apo.object());
    if (mxcsr.Changed("a format query")) return Fail("a format query changed the caller's MXCSR");
    if (pairs.empty()) return Fail("the module accepts no float pair to process");

    const FormatPair& pair = pairs[0];
    const UINT32 maxFrames = PeriodFrames(pair);
    Stream stream(apo, pair, maxFrames);
    const HRESULT locked = stream.Lock();
    if (mxcsr.Changed("LockForProcess")) return Fail("LockForProcess changed the caller's MXCSR");
    if (FAILED(locked)) return Fail("LockForProcess of " + DescribePair(pair) + " failed: " + HresultText(locked));

    Signal signal;
    for (UINT32 frames = 0; frames <= maxFrames; ++frames) {
        signal.Fill(stream, frames);
        const std::string problem = CheckedCall(stream, frames, true, mxcsr);
        if (!problem.empty()) return Fail(problem);
    }
    std::string problem = CheckEmptyPeriod(stream);
    if (problem.empty()) problem = CheckSilentBuffer(stream, maxFrames);
    if (problem.empty()) problem = CheckSpecialValues(stream, signal, mxcsr);
    if (!problem.empty()) return Fail(problem);
    if (!stream.CanariesIntact()) return Fail("APOProcess wrote past the end of a buffer");
    stream.Unlock();
    if (mxcsr.Changed("UnlockForProcess")) return Fail("UnlockForProcess changed the caller's MXCSR");
    return Pass("every frame count from 0 to " + std::to_string(maxFrames) + " with " + DescribePair(pair) +
                ": frame counts, flags and finite output as required, canaries untouched, an empty period left unwritten, "
                "BUFFER_SILENT answered, "
                "NaN, infinity and denormal input flushed, MXCSR kept");
}

}  // namespace lfxhost::check
