// Check 8, real-time safety: while the module runs APOProcess (periods of changing frame counts,
// BUFFER_SILENT input included) it calls nothing that allocates, locks, waits, touches a file or
// the registry, or otherwise blocks. See realtime_monitor.h for how the calls are seen.
#include <vector>

#include "tools/check/check_support.h"
#include "tools/check/realtime_monitor.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

constexpr int kPeriods = 300;

std::string Describe(const std::vector<ObservedCall>& calls) {
    std::string text;
    for (const ObservedCall& call : calls) {
        text += (text.empty() ? "" : ", ") + call.name + " x" + std::to_string(call.count);
    }
    return text;
}

}  // namespace

Result RealTimeCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    FormatPair pair;
    std::string error;
    if (!CreateApoForFirstPair(target, endpoint, &apo, &pair, &error)) return Fail(error);
    const UINT32 maxFrames = PeriodFrames(pair);
    Stream stream(apo, pair, maxFrames);
    const HRESULT hr = stream.Lock();
    if (FAILED(hr)) return Fail("LockForProcess failed: " + HresultText(hr));
    // One period before watching: whatever a module does on its first call is still its real-time
    // path, but the caller's own first-touch work (thread-local storage) is not.
    stream.Process(maxFrames);

    RealTimeMonitor monitor(target);
    if (!monitor.Start(&error)) return Skip(error);
    for (int period = 0; period < kPeriods; ++period) {
        const UINT32 frames = period % 10 == 9 ? static_cast<UINT32>(period) % maxFrames : maxFrames;
        stream.Process(frames, period % 50 == 25 ? BUFFER_SILENT : BUFFER_VALID);
    }
    const std::vector<ObservedCall> calls = monitor.Stop();
    if (!calls.empty()) return Fail("during APOProcess the module called " + Describe(calls));
    return Pass(std::to_string(kPeriods) + " periods of APOProcess without allocation, lock, wait, file, registry or "
                                           "other blocking call");
}

}  // namespace lfxhost::check
