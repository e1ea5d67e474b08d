// Check 12, notifications: a module that registers an IMMNotificationClient gets a storm of
// property-change notifications, with the settings in its store changing under it, from another
// thread while it processes. It must not crash, and its output must stay finite with the right
// frame counts.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/hresult_text.h"
#include "tools/property_keys.h"

namespace lfxhost::check {
namespace {

constexpr int kPeriods = 400;
constexpr int kMinimumNotifications = 2000;
constexpr int kPeriodsAfterTheStorm = 10;

// Changes the numeric settings and notifies the clients, round after round, until stopped.
void Storm(TestEndpoint& endpoint, const std::atomic<bool>& stop, std::atomic<int>* sent) {
    // A key no module knows, to show that unknown keys are ignored.
    const PROPERTYKEY stranger = {{0x1F2E3D4C, 0x5B6A, 0x4978, {0x86, 0x95, 0xA4, 0xB3, 0xC2, 0xD1, 0xE0, 0xF1}}, 3};
    for (UINT32 round = 0; !stop.load(); ++round) {
        for (int k = 0; k < SettingKeyCount(); ++k) {
            const SettingKey& setting = SettingKeys()[k];
            if (setting.type != VT_UI4) continue;
            // Leave effects enabled: a module that bypasses everything would make the storm moot.
            const bool disable = std::string_view(setting.name) == "PKEY_AudioEndpoint_Disable_SysFx";
            endpoint.systemEffectsStore()->SetUInt32(setting.key, disable ? 0 : (round + static_cast<UINT32>(k)) % 3);
            endpoint.notifications().NotifyPropertyValueChanged(setting.key);
            sent->fetch_add(1);
        }
        endpoint.notifications().NotifyPropertyValueChanged(stranger);
        sent->fetch_add(1);
    }
}

}  // namespace

Result NotificationCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    std::string error;
    if (!CreateInitializedApo(target, endpoint, &apo, &error)) return Fail(error);
    if (endpoint.notifications().ClientCount() == 0) {
        return Skip("the module registers no IMMNotificationClient with the endpoint enumerator");
    }
    const std::vector<FormatPair> pairs = AcceptedPairs(apo.object());
    if (pairs.empty()) return Fail("the module accepts no float pair to process");
    const UINT32 frames = PeriodFrames(pairs[0]);
    Stream stream(apo, pairs[0], frames);
    const HRESULT hr = stream.Lock();
    if (FAILED(hr)) return Fail("LockForProcess failed: " + HresultText(hr));
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * stream.inputChannels(); ++i) {
        stream.input()[i] = (i / stream.inputChannels()) % 48 < 24 ? 0.2f : -0.2f;
    }

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread notifier([&] { Storm(endpoint, stop, &sent); });
    std::string problem;
    int period = 0;
    const auto processOnePeriod = [&] {
        const APO_CONNECTION_PROPERTY output = stream.Process(frames);
        if (output.u32ValidFrameCount != frames) {
            problem = "during the storm APOProcess produced " + Count(output.u32ValidFrameCount, "frames") + " for " +
                      Count(frames, "frames");
        } else if (output.u32BufferFlags == BUFFER_VALID &&
                   !AllFinite(stream.output(), static_cast<std::size_t>(frames) * stream.outputChannels())) {
            problem = "during the storm the output became NaN or infinite in period " + std::to_string(period);
        }
        ++period;
    };
    // At least kPeriods periods, and on until the storm has delivered its share: a fast module
    // could otherwise finish before the other thread got going.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (problem.empty() && (period < kPeriods || sent.load() < kMinimumNotifications) &&
           std::chrono::steady_clock::now() < giveUp) {
        processOnePeriod();
    }
    stop = true;
    notifier.join();
    // The periods after the storm: on a busy machine the whole storm can fall between two periods,
    // and what it did to the module shows only in the next one.
    for (int after = 0; problem.empty() && after < kPeriodsAfterTheStorm; ++after) processOnePeriod();
    stream.Unlock();
    if (!problem.empty()) return Fail(problem);
    return Pass(std::to_string(sent.load()) + " property-change notifications while processing " +
                std::to_string(period) + " periods: output finite, frame counts right");
}

}  // namespace lfxhost::check
