// A storm of endpoint notifications against a stream that plays, with lock cycles in between, the
// way the audio engine and the platform can drive the object at once. Three threads:
//   - the notifier sends property-change notifications over every key the host reads,
//     PKEY_FX_PostMixEffectClsid, unrelated keys and another endpoint, in bursts that fall at
//     any point of the fade;
//   - the processor calls APOProcess with periods of 1 to 4096 frames of a constant input;
//   - the locker runs UnlockForProcess/LockForProcess cycles (switching between 48000 and 44100
//     frames per second), serialised with processing as the engine guarantees.
// The components are fakes whose gain depends on the parameters they were last sent, so any
// configuration that reaches them, or any enable latched, while the output is audible shows up as
// a jump in the output. Soak runs raise the number of notifications with ZAVO_STORM_NOTIFICATIONS.
#include "host_fixture.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

// Enough for bursts at every phase of the fade, a few hundred lock cycles and a few seconds under
// ThreadSanitizer and Wine.
constexpr int kDefaultNotifications = 4000;
// A smaller storm for the positive control: it only has to show that faults are seen.
constexpr int kControlNotifications = 300;

int StormNotifications() {
    const char* text = std::getenv("ZAVO_STORM_NOTIFICATIONS");
    if (text == nullptr || *text == 0) return kDefaultNotifications;
    const long count = std::strtol(text, nullptr, 10);
    return count > 0 ? static_cast<int>(count) : kDefaultNotifications;
}

// The constant input of each stereo channel; the right one negative so that signs are checked.
constexpr float kLevels[2] = {0.5f, -0.25f};
constexpr UINT32 kMaxPeriod = 4096;

// The output of channel ch is kLevels[ch] x G x f: G is the product of the gains of the
// components that run (between 0 and 1 with the gains below; 1 with everything bypassed) and
// changes only with the configuration; f is the fade gain, which moves by one ramp step per frame,
// at most 1/4410 at the lowest rate the storm locks at. A fade-down restarted after a lock at
// another rate rescales its position to the new ramp, rounding down, which can add one more step
// of the new ramp once. While the configuration changes only in the silent hold (f = 0 on both
// sides of the change), no frame-to-frame step can therefore exceed 2 x |level| / 4410. The bound
// allows 1 % on top for the rounding of the float gains (each within a few units in the last
// place of 1, against a step of 2.3e-4). Any configuration change at full level that changes G
// at all moves the output by at least |level| x 0.007 (0.9 x 0.8 x 0.7 x (1/8 - 1/9), the closest
// two gain products of the chain below), fifteen times the bound.
constexpr float kMaxGain = 1.0f;
constexpr float kMaxFadeStep = 2.0f / 4410.0f;
constexpr float kStepAllowance = 1.01f;

// Finds output steps larger than a fade step, and levels above the largest gain.
class StepDetector {
public:
    void Feed(const std::vector<float>& interleaved) {
        for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2) {
            for (int ch = 0; ch < 2; ++ch) Check(ch, interleaved[i + ch]);
            ++frame_;
        }
    }
    int Steps() const { return steps_; }
    int Levels() const { return levels_; }
    bool SawSilence() const { return sawSilence_; }
    bool SawAudible() const { return sawAudible_; }
    const std::string& First() const { return first_; }

private:
    void Check(int ch, float y) {
        const float level = std::fabs(kLevels[ch]);
        const float step = std::fabs(y - last_[ch]);
        if (!(step <= level * kMaxGain * kMaxFadeStep * kStepAllowance)) Report(&steps_, "step", ch, y);
        if (!(std::fabs(y) <= level * kMaxGain * 1.00001f)) Report(&levels_, "level", ch, y);
        if (y == 0.0f) sawSilence_ = true;
        // The smallest gain product of the chain below is about 0.03: this is audible output.
        if (std::fabs(y) >= level * 0.01f) sawAudible_ = true;
        last_[ch] = y;
    }
    void Report(int* count, const char* what, int ch, float y) {
        if ((*count)++ == 0 && first_.empty())
            first_ = std::string(what) + " at frame " + std::to_string(frame_) + " channel " + std::to_string(ch) +
                     ": " + std::to_string(last_[ch]) + " -> " + std::to_string(y);
    }
    float last_[2] = {0.0f, 0.0f};
    long long frame_ = 0;
    int steps_ = 0;
    int levels_ = 0;
    bool sawSilence_ = false;
    bool sawAudible_ = false;
    std::string first_;
};

// Set on the thread that plays the engine's real-time thread, while it processes.
thread_local bool tProcessing = false;

// Checks the calls the components get on their control interfaces: every call comes from the
// real-time thread; the parameter setters are called only in blocks that begin in the hold; the
// per-block calls (SetChainState, SetComponent1Active) change their values only in such blocks.
class ControlMonitor {
public:
    void OnCall(int n, const char* call, std::uint32_t first, std::uint32_t second, bool blockBeganHolding) {
        std::lock_guard<std::mutex> guard(lock_);
        const std::string name = std::to_string(n) + ":" + call;
        if (!tProcessing) return Violation(name + " outside processing");
        if (blockBeganHolding) ++holdingCalls_;
        const bool setter = std::string(call).rfind("SetParam", 0) == 0;
        const auto values = std::make_pair(first, second);
        auto last = lastValues_.find(name);
        const bool changed = last == lastValues_.end() || last->second != values;
        lastValues_[name] = values;
        if (!blockBeganHolding && (setter || changed)) Violation(name + " in a block that began audible");
    }
    int Violations() const {
        std::lock_guard<std::mutex> guard(lock_);
        return violations_;
    }
    int HoldingCalls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return holdingCalls_;
    }
    std::string First() const {
        std::lock_guard<std::mutex> guard(lock_);
        return first_;
    }

private:
    void Violation(const std::string& what) {
        if (violations_++ == 0) first_ = what;
    }
    mutable std::mutex lock_;
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> lastValues_;
    int violations_ = 0;
    int holdingCalls_ = 0;
    std::string first_;
};

const PROPERTYKEY kUnrelatedKeys[] = {
    {{0x12345678, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}}, 3},
    {{0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 9},
};

// What the notifier writes for a key, and what the final state must hold.
enum class KeyKind { Switch, Enable, Select, Param, TenthsParam, PostMix, Unrelated };

struct StormKey {
    const PROPERTYKEY* key;
    KeyKind kind;
};

const StormKey kStormKeys[] = {
    {&PKEY_AudioEndpoint_Disable_SysFx, KeyKind::Switch},
    {&PKEY_Lfx_MultiOutEnable, KeyKind::Enable},
    {&PKEY_Lfx_StereoOutEnable, KeyKind::Enable},
    {&PKEY_Lfx_StereoOutSelect, KeyKind::Select},
    {&PKEY_Lfx_StereoOutParam2, KeyKind::TenthsParam},
    {&PKEY_Lfx_StereoOutParam3, KeyKind::Param},
    {&PKEY_Lfx_StereoOutParam4, KeyKind::Param},
    {&PKEY_Lfx_StereoOutParam5, KeyKind::Param},
    {&PKEY_Lfx_Component3Enable, KeyKind::Enable},
    {&PKEY_Lfx_Component3Param1, KeyKind::Param},
    {&PKEY_FX_PostMixEffectClsid, KeyKind::PostMix},
    {&kUnrelatedKeys[0], KeyKind::Unrelated},
    {&kUnrelatedKeys[1], KeyKind::Unrelated},
};
constexpr int kStormKeyCount = static_cast<int>(sizeof kStormKeys / sizeof kStormKeys[0]);

// A value of the kind; the switch and the enables mostly let the components run.
std::uint32_t ValueOf(KeyKind kind, std::mt19937& rng) {
    switch (kind) {
        case KeyKind::Switch: return rng() % 4 == 0 ? 1 : 0;
        case KeyKind::Enable: return rng() % 4 == 0 ? 0 : 1;
        case KeyKind::Select: return rng() % 3;  // 2 selects neither component 4 nor 5
        case KeyKind::TenthsParam: return static_cast<std::uint32_t>(static_cast<std::int32_t>(rng() % 19) - 9);
        default: return rng() % 8;
    }
}

struct StormOutcome {
    int steps = 0;
    int levels = 0;
    std::string firstStep;
    int controlViolations = 0;
    std::string firstControlViolation;
    int holdingCalls = 0;
    int lockCycles = 0;
    int lockFailures = 0;
    bool sawSilence = false;
    bool sawAudible = false;
};

class NotificationStormTest : public HostFixture {
protected:
    // Components 1, 2 and 6 with fixed gains, 3, 4 and 5 with parameter gains, no latency (every
    // path then has the same delay, so switching a component on or off moves no signal in time).
    void BuildChain() {
        const float fixedGains[] = {0.9f, 0.8f, 0.0f, 0.0f, 0.0f, 0.7f};
        for (int n = 1; n <= kComponentCount; ++n) {
            FakeComponentConfig& c = components.Config(n);
            c.mode = fixedGains[n - 1] != 0.0f ? FakeProcessMode::Gain : FakeProcessMode::ParameterGain;
            c.gain = fixedGains[n - 1] != 0.0f ? fixedGains[n - 1] : 1.0f;
            c.logProcess = false;
            c.observer = [this, n](const char* call, std::uint32_t first, std::uint32_t second) {
                const bool holding = tProcessing && Seam().fade.GetState() == Holding;
                monitor.OnCall(n, call, first, second, holding);
            };
        }
        // Every key starts with a value, except the post-mix key: component 6 stays in use.
        std::mt19937 rng(7);
        for (const StormKey& k : kStormKeys)
            if (k.kind != KeyKind::PostMix) Write(k, rng);
        log.SetMuted(true);
        CreateAndInitialize();
        ASSERT_EQ(S_OK, Lock(kStereo, kStereo, 48000.0f, kMaxPeriod));
        input.resize(2 * kMaxPeriod);
        for (UINT32 i = 0; i < kMaxPeriod; ++i) {
            input[2 * i] = kLevels[0];
            input[2 * i + 1] = kLevels[1];
        }
    }

    // Writes a new value of the key into the store and remembers it.
    void Write(const StormKey& k, std::mt19937& rng) {
        if (k.kind == KeyKind::PostMix) {
            // The known post-mix effect: were the notification to re-read it, component 6 would stop.
            store->SetString(*k.key, u"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}");
            return;
        }
        const std::uint32_t value = ValueOf(k.kind, rng);
        store->SetUInt32(*k.key, value);
        written[k.key] = value;
    }

    // One engine period; the faulty chain of the positive control configures before every one.
    void PlayPeriod(UINT32 frames, bool configureEveryPeriod) {
        std::lock_guard<std::mutex> guard(engine);
        if (configureEveryPeriod) Seam().ConfigureWhileHolding();  // the faulty chain of the positive control
        detector.Feed(Process(std::vector<float>(input.begin(), input.begin() + 2 * frames)));
    }

    // Waits until the processor has played `frames` more frames, or the storm is over.
    void WaitForFrames(long long frames) {
        const long long until = played.load() + frames;
        while (played.load() < until && !stop.load()) std::this_thread::yield();
    }

    StormOutcome RunStorm(int notifications, bool configureEveryPeriod) {
        std::thread processor([&] {
            tProcessing = true;
            std::mt19937 rng(11);
            while (!stop.load()) {
                // A waiting lock cycle goes first, as the engine's would between two periods.
                while (lockWanted.load()) std::this_thread::yield();
                const UINT32 frames = 1 + rng() % kMaxPeriod;
                PlayPeriod(frames, configureEveryPeriod);
                played += frames;
            }
            tProcessing = false;
        });
        std::thread locker([&] {
            std::mt19937 rng(13);
            while (!stop.load()) {
                WaitForFrames(rng() % 8192);
                lockWanted = true;
                std::lock_guard<std::mutex> guard(engine);
                if (config->UnlockForProcess() != S_OK) ++lockFailures;
                if (Lock(kStereo, kStereo, rng() % 2 == 0 ? 48000.0f : 44100.0f, kMaxPeriod) != S_OK) ++lockFailures;
                HNSTIME latency = -1;
                if (apo->GetLatency(&latency) != S_OK || latency != 0) ++lockFailures;
                ++lockCycles;
                lockWanted = false;
            }
        });
        std::mt19937 rng(17);
        for (int sent = 0; sent < notifications;) {
            for (int burst = 1 + static_cast<int>(rng() % 8); burst > 0 && sent < notifications; --burst, ++sent) {
                const StormKey& k = kStormKeys[rng() % kStormKeyCount];
                Write(k, rng);
                if (rng() % 4 == 0)
                    enumerators.Client()->OnPropertyValueChanged(WIDE("{0.0.0.00000000}.{other-endpoint}"), *k.key);
                else
                    enumerators.Notify(*k.key);
            }
            // Mostly short gaps between bursts, so that they fall into every phase of the fade
            // (12672 frames or less from fade-down to full level), and now and then one of up to
            // 16384 frames, after which the output plays at full level.
            WaitForFrames(rng() % 4 == 0 ? rng() % 16384 : rng() % 2048);
        }
        stop = true;
        processor.join();
        locker.join();

        // A value stored after the last block that began in the hold waits for the next request;
        // one more notification takes over whatever the storm wrote last.
        enumerators.Notify(kUnrelatedKeys[0]);
        tProcessing = true;
        for (int i = 0; i < 16; ++i) PlayPeriod(1024, configureEveryPeriod);
        tProcessing = false;

        StormOutcome outcome;
        outcome.steps = detector.Steps();
        outcome.levels = detector.Levels();
        outcome.firstStep = detector.First();
        outcome.controlViolations = monitor.Violations();
        outcome.firstControlViolation = monitor.First();
        outcome.holdingCalls = monitor.HoldingCalls();
        outcome.lockCycles = lockCycles.load();
        outcome.lockFailures = lockFailures.load();
        outcome.sawSilence = detector.SawSilence();
        outcome.sawAudible = detector.SawAudible();
        return outcome;
    }

    std::uint32_t Written(const PROPERTYKEY& key) { return written.at(&key); }

    ControlMonitor monitor;
    StepDetector detector;
    std::mutex engine;  // the engine never processes while it locks or unlocks
    std::vector<float> input;
    std::map<const PROPERTYKEY*, std::uint32_t> written;  // written by the notifier, the test's own thread
    std::atomic<bool> stop{false};
    std::atomic<bool> lockWanted{false};
    std::atomic<long long> played{0};
    std::atomic<int> lockCycles{0};
    std::atomic<int> lockFailures{0};
};

// Checks that under a storm of notifications, processing and lock cycles the configuration reaches
// the components only while the output is silent, never clicks, and ends as last written.
TEST_F(NotificationStormTest, ConfigurationChangesOnlyWhileSilent) {
    BuildChain();
    const StormOutcome outcome = RunStorm(StormNotifications(), false);

    EXPECT_EQ(0, outcome.steps) << outcome.firstStep;
    EXPECT_EQ(0, outcome.levels) << outcome.firstStep;
    EXPECT_EQ(0, outcome.controlViolations) << outcome.firstControlViolation;
    EXPECT_EQ(0, outcome.lockFailures);
    // The storm reached every phase: silence, audible output, configuration and lock cycles.
    EXPECT_TRUE(outcome.sawSilence);
    EXPECT_TRUE(outcome.sawAudible);
    EXPECT_GT(outcome.holdingCalls, 0);
    EXPECT_GT(outcome.lockCycles, 0);

    // Final values: the readers took the last values written, the latch took the readers' values,
    // and the components were sent the last parameters.
    EffectSettings& s = Seam().settings;
    const std::pair<LatchedValue*, const PROPERTYKEY*> latched[] = {
        {&s.sysFxDisabled, &PKEY_AudioEndpoint_Disable_SysFx}, {&s.multiOutEnable, &PKEY_Lfx_MultiOutEnable},
        {&s.stereoOutEnable, &PKEY_Lfx_StereoOutEnable},       {&s.stereoOutSelect, &PKEY_Lfx_StereoOutSelect},
        {&s.component3Enable, &PKEY_Lfx_Component3Enable},
    };
    for (const auto& [value, key] : latched) {
        EXPECT_EQ(Written(*key), value->pending.load()) << "pid " << key->pid;
        EXPECT_EQ(Written(*key), value->active.load()) << "pid " << key->pid;
    }
    const float param2 = static_cast<float>(static_cast<std::int32_t>(Written(PKEY_Lfx_StereoOutParam2))) * 0.1f;
    EXPECT_EQ(param2, components.State(4).param2.load());
    EXPECT_EQ(Written(PKEY_Lfx_StereoOutParam3), components.State(4).params[3].load());
    for (int n : {4, 5}) {
        EXPECT_EQ(Written(PKEY_Lfx_StereoOutParam4), components.State(n).params[4].load()) << n;
        EXPECT_EQ(Written(PKEY_Lfx_StereoOutParam5), components.State(n).params[5].load()) << n;
    }
    EXPECT_EQ(Written(PKEY_Lfx_Component3Param1), components.State(3).params[1].load());
    // The post-mix key is read once, by Initialize: its notifications change nothing.
    EXPECT_FALSE(s.component6Suppressed);
    log.SetMuted(false);
}

// Checks that the detectors catch a faulty chain, one that configures before every period instead
// of only in blocks that begin in the hold.
TEST_F(NotificationStormTest, DetectorsCatchAChainThatConfiguresInEveryBlock) {
    BuildChain();
    const StormOutcome outcome = RunStorm(kControlNotifications, true);

    EXPECT_GT(outcome.steps, 0);
    EXPECT_GT(outcome.controlViolations, 0);
    EXPECT_EQ(0, outcome.lockFailures);
    log.SetMuted(false);
}

}  // namespace
