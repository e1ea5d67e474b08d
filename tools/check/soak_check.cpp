// Check 13, soak: for --seconds, several objects at once go through random formats, periods,
// relocks and notifications, with bounded memory and output that stays right.
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/check/realtime_monitor.h"
#include "tools/hresult_text.h"
#include "tools/property_keys.h"

namespace lfxhost::check {
namespace {

// Puts three live objects through rounds of random streams until the time is up, and fails on the
// first wrong result or on too much memory growth. SoakCheck learns the accepted format pairs from
// a throwaway object, then passes them with one random generator and a stream counter to each
// Round, which returns a problem as text or an empty string. Objects take turns: a stream is
// locked, fed and unlocked before the next object's.
constexpr int kObjects = 3;
// Growth beyond this from the end of the first round to the end of the run is a leak.
constexpr std::int64_t kMemoryBound = 2 * 1024 * 1024;

// One round: create the objects, run each through a few random streams, release them.
std::string Round(const Target& target, const std::vector<FormatPair>& pairs, std::mt19937& random, int* streams) {
    TestEndpoint endpoint;
    // Declared after the endpoint, so the objects are destroyed before the endpoint they were
    // initialized with, on early returns too.
    std::vector<std::unique_ptr<ApoDriver>> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto apo = std::make_unique<ApoDriver>();
        std::string error;
        if (!CreateInitializedApo(target, endpoint, apo.get(), &error)) return error;
        objects.push_back(std::move(apo));
    }
    for (int lock = 0; lock < 3; ++lock) {
        for (auto& apo : objects) {
            const FormatPair& pair = pairs[random() % pairs.size()];
            // One frame up to a fiftieth of a second: at 48000 Hz the remainder is 0 to 959,
            // giving 1 to 960 frames.
            const UINT32 maxFrames = 1 + random() % static_cast<UINT32>(pair.input.fFramesPerSecond / 50.0f);
            Stream stream(*apo, pair, maxFrames);
            const HRESULT hr = stream.Lock();
            if (FAILED(hr)) return "LockForProcess of " + DescribePair(pair) + " failed: " + HresultText(hr);
            ++*streams;
            for (int period = 0; period < 8; ++period) {
                const UINT32 frames = random() % (maxFrames + 1);
                for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * stream.inputChannels(); ++i) {
                    // The cast precedes the subtraction because random() is unsigned and draws
                    // below 1000 would wrap. Samples span -0.5 to 0.5: a draw of 500 gives -500 /
                    // 2000 = -0.25.
                    stream.input()[i] = static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 2000.0f;
                }
                // The notification arrives while the stream is locked, and periods 3 to 7 then
                // show whether the output survives it.
                if (period == 3) {
                    const SettingKey& key = SettingKeys()[random() % static_cast<unsigned>(SettingKeyCount())];
                    endpoint.notifications().NotifyPropertyValueChanged(key.key);
                }
                const APO_CONNECTION_PROPERTY output = stream.Process(frames);
                if (output.u32ValidFrameCount != frames) {
                    return "APOProcess produced " + Count(output.u32ValidFrameCount, "frames") + " for " +
                           Count(frames, "frames") + " with " + DescribePair(pair);
                }
                if (output.u32BufferFlags == BUFFER_VALID &&
                    !AllFinite(stream.output(), static_cast<std::size_t>(frames) * stream.outputChannels())) {
                    return "the output became NaN or infinite with " + DescribePair(pair);
                }
            }
            if (!stream.CanariesIntact()) return "APOProcess wrote past the end of a buffer with " + DescribePair(pair);
            stream.Unlock();
        }
    }
    return {};
}

}  // namespace

Result SoakCheck(const Target& target) {
    std::vector<FormatPair> pairs;
    {
        TestEndpoint endpoint;
        ApoDriver apo;
        std::string error;
        if (!CreateInitializedApo(target, endpoint, &apo, &error)) return Fail(error);
        pairs = AcceptedPairs(apo.object());
    }
    if (pairs.empty()) return Fail("the module accepts no float pair to process");
    std::mt19937 random(12345);
    int streams = 0;
    int rounds = 0;
    std::int64_t start = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(target.soakSeconds);
    // At least two rounds run, even for zero seconds: one sets the memory baseline, the next can
    // show growth. The clock is read only between rounds, so the last may overrun.
    do {
        const std::string problem = Round(target, pairs, random, &streams);
        if (!problem.empty()) return Fail(problem);
        // Measured after a whole round, so that memory allocated once and then kept does not count
        // as growth.
        if (++rounds == 1) MemoryInUse(&start);
    } while (std::chrono::steady_clock::now() < until || rounds < 2);
    std::int64_t end = 0;
    const bool measured = MemoryInUse(&end);
    const std::int64_t growth = end - start;
    if (measured && growth > kMemoryBound) {
        return Fail("memory grew by " + std::to_string(growth / 1024) + " KB over " + std::to_string(rounds - 1) +
                    " rounds of " + std::to_string(kObjects) + " objects");
    }
    return Pass(std::to_string(rounds * kObjects) + " objects, " + std::to_string(streams) +
                " random streams with notifications; memory grew " + std::to_string(growth / 1024) + " KB");
}

}  // namespace lfxhost::check
