// Check 10, latency: once the module's start-up behaviour (a fade-in, say) is over, an impulse
// arrives at the output GetLatency later, within a frame; GetLatency gives the same answer on every call
// and after a relock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// Periods of silence that let start-up fades and holds finish before the impulse: 1 s at 10 ms.
constexpr int kSettlePeriods = 100;
// How long the impulse may take to come out: 1 s.
constexpr int kListenPeriods = 100;
constexpr float kImpulse = 0.5f;
// The arrival is the first output sample above this fraction of the output's peak.
constexpr float kArrivalFraction = 0.1f;
// How far the arrival may lie from the reported latency.
constexpr std::int64_t kToleranceFrames = 1;

std::int64_t ToFrames(HNSTIME latency, FLOAT32 rate) {
    return std::llround(static_cast<double>(latency) * rate / kHnsPerSecond);
}

// The frame at which the impulse comes out, -1 when it does not.
std::int64_t MeasureArrival(Stream& stream, UINT32 frames) {
    const std::size_t inSamples = static_cast<std::size_t>(frames) * stream.inputChannels();
    std::vector<float> heard;
    for (int period = 0; period < kListenPeriods; ++period) {
        std::fill(stream.input(), stream.input() + inSamples, 0.0f);
        if (period == 0) {
            for (DWORD c = 0; c < stream.inputChannels(); ++c) stream.input()[c] = kImpulse;
        }
        const APO_CONNECTION_PROPERTY output = stream.Process(frames);
        for (UINT32 j = 0; j < frames; ++j) {
            float loudest = 0.0f;
            if (output.u32BufferFlags == BUFFER_VALID) {
                for (DWORD c = 0; c < stream.outputChannels(); ++c) {
                    loudest = std::max(loudest, std::fabs(stream.output()[j * stream.outputChannels() + c]));
                }
            }
            heard.push_back(loudest);
        }
    }
    float peak = 0.0f;
    for (const float level : heard) peak = std::max(peak, level);
    if (!(peak > 0.0f)) return -1;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (heard[i] >= peak * kArrivalFraction) return static_cast<std::int64_t>(i);
    }
    return -1;
}

}  // namespace

Result LatencyCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    FormatPair pair;
    std::string error;
    if (!CreateApoForFirstPair(target, endpoint, &apo, &pair, &error)) return Fail(error);
    const UINT32 frames = PeriodFrames(pair);
    Stream stream(apo, pair, frames);
    HRESULT hr = stream.Lock();
    if (FAILED(hr)) return Fail("LockForProcess failed: " + HresultText(hr));
    HNSTIME latency = 0;
    hr = apo.GetLatency(&latency);
    if (FAILED(hr)) return Fail("GetLatency while locked failed: " + HresultText(hr));
    if (latency < 0) return Fail("GetLatency reports a negative latency, " + std::to_string(latency));
    for (int call = 0; call < 10; ++call) {
        HNSTIME again = 0;
        apo.GetLatency(&again);
        if (again != latency) {
            return Warn("GetLatency changes between calls while locked: " + std::to_string(latency) + " then " +
                        std::to_string(again) + " (100 ns units)");
        }
    }
    for (int period = 0; period < kSettlePeriods; ++period) stream.Process(frames);
    const std::int64_t expected = ToFrames(latency, pair.input.fFramesPerSecond);
    const std::int64_t measured = MeasureArrival(stream, frames);
    stream.Unlock();
    hr = stream.Lock();
    if (FAILED(hr)) return Fail("LockForProcess after an unlock failed: " + HresultText(hr));
    HNSTIME relocked = 0;
    apo.GetLatency(&relocked);
    stream.Unlock();
    const std::string reported = "GetLatency " + std::to_string(latency) + " (" + Count(expected, "frames") + ")";
    if (relocked != latency) {
        return Warn(reported + " before a relock, " + std::to_string(relocked) + " after it, with the same formats");
    }
    if (measured < 0) return Warn(reported + "; the impulse did not come out within " + std::to_string(kListenPeriods) + " periods");
    // The engine keeps audio and video in step by the reported figure: more than a frame off
    // either way is a fault; one frame is rounding.
    if (std::llabs(measured - expected) > kToleranceFrames) {
        return Fail("an impulse arrives " + Count(static_cast<std::uint64_t>(measured), "frames") + " later, " + reported +
                    " (more than one frame off)");
    }
    return Pass("an impulse arrives " + Count(static_cast<std::uint64_t>(measured), "frames") + " later, as " + reported +
                " says; the same on every call and after a relock");
}

}  // namespace lfxhost::check
