// Check 11, recovery: one period that carries NaN, +inf, -inf and +-3e38 samples inside a clean
// signal must not silence the module or poison it for good. Once the bad samples are out of
// every delay and filter window the output is finite again, and half a second after them its
// level on every channel is back within 1 dB of a second object's, given the same signal clean.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Periods before the bad one: past start-up holds and fades (0.5 s at 10 ms).
constexpr int kSettlePeriods = 50;
// Periods after it: long enough for the level to be back and be seen back.
constexpr int kAfterPeriods = 100;
// Where in the bad period the bad samples are, on every channel.
constexpr UINT32 kNanAt = 100;
constexpr UINT32 kPlusInfinityAt = 200;
constexpr UINT32 kMinusInfinityAt = 300;
constexpr UINT32 kHugeFrom = 400;
constexpr UINT32 kHugeFrames = 10;
// A linear-phase FIR holds a bad sample for twice its reported latency; a delay that is not
// latency (an upmixer's surround delay, a crossfeed) may hold it up to 20 ms more; a filter that
// broke is reset at the end of the period it broke in.
constexpr double kUnreportedDelaySeconds = 0.02;
// How soon after the last bad sample the level must be back: a limiter that ducked at a huge
// peak releases within this.
constexpr double kRecoverySeconds = 0.5;
constexpr double kMaxLevelDifferenceDb = 1.0;
constexpr double kSilenceFloor = 1e-6;

// A tone of its own on each channel, so that no sum or difference of channels is silent.
float CleanSample(DWORD channel, std::uint64_t frame, FLOAT32 rate) {
    return static_cast<float>(0.1 * std::sin(2.0 * kPi * (500.0 + 130.0 * channel) * static_cast<double>(frame) / rate));
}

// The whole output of one object, interleaved, with BUFFER_SILENT periods as zeros.
std::vector<float> Run(Stream& stream, bool withBadPeriod) {
    const UINT32 frames = stream.maxFrames();
    const DWORD inChannels = stream.inputChannels();
    const std::size_t outSamples = static_cast<std::size_t>(frames) * stream.outputChannels();
    const FLOAT32 rate = stream.pair().input.fFramesPerSecond;
    std::vector<float> heard;
    std::uint64_t position = 0;
    for (int period = 0; period < kSettlePeriods + 1 + kAfterPeriods; ++period) {
        for (UINT32 j = 0; j < frames; ++j, ++position) {
            for (DWORD c = 0; c < inChannels; ++c) stream.input()[j * inChannels + c] = CleanSample(c, position, rate);
        }
        if (withBadPeriod && period == kSettlePeriods) {
            for (DWORD c = 0; c < inChannels; ++c) {
                float* in = stream.input() + c;
                in[kNanAt * inChannels] = std::numeric_limits<float>::quiet_NaN();
                in[kPlusInfinityAt * inChannels] = std::numeric_limits<float>::infinity();
                in[kMinusInfinityAt * inChannels] = -std::numeric_limits<float>::infinity();
                for (UINT32 j = kHugeFrom; j < kHugeFrom + kHugeFrames; ++j) {
                    in[j * inChannels] = std::copysign(3e38f, in[j * inChannels]);
                }
            }
        }
        const APO_CONNECTION_PROPERTY output = stream.Process(frames);
        if (output.u32BufferFlags == BUFFER_VALID) {
            heard.insert(heard.end(), stream.output(), stream.output() + outSamples);
        } else {
            heard.insert(heard.end(), outSamples, 0.0f);
        }
    }
    return heard;
}

double LevelDb(const std::vector<float>& x, DWORD channels, DWORD channel, std::size_t from, std::size_t frames) {
    double energy = 0.0;
    for (std::size_t j = from; j < from + frames; ++j) {
        const double v = x[j * channels + channel];
        energy += v * v;
    }
    return 20.0 * std::log10(std::max(std::sqrt(energy / static_cast<double>(frames)), kSilenceFloor));
}

bool LockStream(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo, FormatPair* pair,
                std::unique_ptr<Stream>* stream, std::string* error) {
    if (!CreateApoForFirstPair(target, endpoint, apo, pair, error)) return false;
    *stream = std::make_unique<Stream>(*apo, *pair, PeriodFrames(*pair));
    const HRESULT hr = (*stream)->Lock();
    if (FAILED(hr)) *error = "LockForProcess of " + DescribePair(*pair) + " failed: " + HresultText(hr);
    return SUCCEEDED(hr);
}

}  // namespace

Result RecoveryCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver cleanApo;
    ApoDriver badApo;
    FormatPair pair;
    std::unique_ptr<Stream> cleanStream;
    std::unique_ptr<Stream> badStream;
    std::string error;
    if (!LockStream(target, endpoint, &cleanApo, &pair, &cleanStream, &error)) return Fail(error);
    if (!LockStream(target, endpoint, &badApo, &pair, &badStream, &error)) return Fail(error);
    HNSTIME latency = 0;
    const HRESULT hr = badApo.GetLatency(&latency);
    if (FAILED(hr)) return Fail("GetLatency while locked failed: " + HresultText(hr));
    const std::vector<float> clean = Run(*cleanStream, false);
    const std::vector<float> bad = Run(*badStream, true);

    const FLOAT32 rate = pair.input.fFramesPerSecond;
    const UINT32 frames = PeriodFrames(pair);
    const DWORD channels = pair.output.dwSamplesPerFrame;
    const std::size_t total = clean.size() / channels;
    const std::size_t lastBad = static_cast<std::size_t>(kSettlePeriods) * frames + kHugeFrom + kHugeFrames - 1;
    const std::size_t latencyFrames = static_cast<std::size_t>(std::llround(static_cast<double>(latency) * rate / kHnsPerSecond));
    const std::size_t passed = lastBad + 1 + 2 * latencyFrames + static_cast<std::size_t>(kUnreportedDelaySeconds * rate);
    const std::size_t finiteFrom = (passed + frames - 1) / frames * frames;
    const std::size_t recoveredFrom = lastBad + static_cast<std::size_t>(kRecoverySeconds * rate);
    if (recoveredFrom + frames > total || finiteFrom > total) return Fail("the module's latency is too long for this check");

    if (LevelDb(clean, channels, 0, total - frames, frames) < -40.0) {
        return Fail("the output of a clean 0.1 sine on every channel is silent after 1.5 s");
    }
    for (std::size_t j = finiteFrom; j < total; ++j) {
        for (DWORD c = 0; c < channels; ++c) {
            if (!std::isfinite(bad[j * channels + c])) {
                return Fail("after one period with NaN, infinity and 3e38 samples the output is not finite " +
                            std::to_string(static_cast<int>((j - lastBad) * 1000 / rate)) +
                            " ms after the last of them (channel " + std::to_string(c) + ")");
            }
        }
    }
    for (std::size_t from = recoveredFrom; from + frames <= total; from += frames) {
        for (DWORD c = 0; c < channels; ++c) {
            const double difference = LevelDb(bad, channels, c, from, frames) - LevelDb(clean, channels, c, from, frames);
            if (!(std::fabs(difference) <= kMaxLevelDifferenceDb)) {
                return Fail("after one period with NaN, infinity and 3e38 samples the level of channel " + std::to_string(c) +
                            " is " + std::to_string(difference) + " dB from the clean run's " +
                            std::to_string(static_cast<int>((from - lastBad) * 1000 / rate)) + " ms after the last of them");
            }
        }
    }
    return Pass("after one period with NaN, +-infinity and +-3e38 samples in " + DescribePair(pair) +
                ": finite again " + std::to_string(static_cast<int>((finiteFrom - lastBad) * 1000 / rate)) +
                " ms after the last of them (twice the reported latency, 20 ms and the period's end) and within 1 dB "
                "of the clean run from 0.5 s on");
}

}  // namespace lfxhost::check
