// Component 4: 5.1-to-stereo downmixer for headphones, with crossfeed. On headphones each ear
// hears only its own side, which makes hard-panned sound tiring and places it inside the head.
// The crossfeed gives each ear a low-passed, slightly delayed copy of the other side, as the
// head's shadow would with speakers in front (the classic Bauer network). The direct path loses
// the same low-passed share, so a centred sound keeps its level and colour at low frequencies.
//
//   out L = L - k LP(L) + k D(LP(R)),   out R = R - k LP(R) + k D(LP(L))
//
// LP is a first-order low-pass at the cut-off, D the delay that brings the crossfeed's total
// interaural delay (the low-pass's own group delay included) to 0.3 ms, and k = amount r / (1 + r)
// with r the feed level as a gain, so at low frequencies the far ear hears r times the near one.
//
// Parameters (every value is accepted; out-of-range values are clamped):
// - SetParam2 (float): feed level in dB below the direct sound, 1 to 24; 0, negative values and
//   NaN select the default 4.5 dB.
// - SetParam3: crossfeed cut-off in Hz, 300 to 2000; 0 selects the default 700 Hz.
// - SetParam4: crossfeed amount in percent, 0 (plain downmix) to 100 (the full feed level).
//   Before the first call it is 100.
// - SetParam5: low-frequency channel mixed into both sides, in percent, 0 (dropped) to 100.
// - SetComponent1Active: see StereoDownmix; it changes the fold-down of upmixed blocks.
// These two setters and the fold-down come from DownmixerBase, SetFormats and GetLatencyFrames
// from ComponentObject.
// The latency is 0: the direct path is not delayed.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/decibels.h"
#include "components/downmixer_base.h"
#include "components/frame_delay.h"
#include "components/one_pole_lowpass.h"
#include "components/stream_rate.h"

namespace refcomp {

namespace {

constexpr float kDefaultFeedDecibels = 4.5f;
constexpr float kMinFeedDecibels = 1.0f;
constexpr float kMaxFeedDecibels = 24.0f;
constexpr std::uint32_t kDefaultCutoff = 700;
constexpr std::uint32_t kMinCutoff = 300;
constexpr std::uint32_t kMaxCutoff = 2000;
constexpr std::uint32_t kMaxAmountPercent = 100;
constexpr double kInterauralDelaySeconds = 0.0003;
// 0.3 ms at the highest rate, with room to spare.
constexpr std::uint32_t kCrossDelayCapacity = 256;

float FeedDecibels(float value) {
    if (!(value > 0.0f)) return kDefaultFeedDecibels;  // also NaN
    return std::clamp(value, kMinFeedDecibels, kMaxFeedDecibels);
}

std::uint32_t Cutoff(std::uint32_t value) {
    if (value == 0) return kDefaultCutoff;
    return std::clamp(value, kMinCutoff, kMaxCutoff);
}

class HeadphoneDownmixer final : public DownmixerBase<ComponentControl4> {
public:
    HeadphoneDownmixer() : DownmixerBase(IID_ComponentControl4) {
        rate_ = kDefaultStreamRate;
        ApplyParameters();
    }

    // The setters only store; the next Process derives the filter from the values on its own
    // thread.
    HRESULT STDMETHODCALLTYPE SetParam2(float value) override {
        return Store(feedDecibelsBits_, std::bit_cast<std::uint32_t>(FeedDecibels(value)));
    }
    HRESULT STDMETHODCALLTYPE SetParam3(UINT32 value) override { return Store(cutoff_, Cutoff(value)); }
    HRESULT STDMETHODCALLTYPE SetParam4(UINT32 value) override {
        return Store(amountPercent_, std::min(value, kMaxAmountPercent));
    }

private:
    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT&) override {
        rate_ = rate;
        ApplyParameters();
        for (auto& f : lowPass_) f.Reset();
        for (auto& d : crossDelay_) d.Reset();
    }

    void ApplyStageParameters() override {
        const double feed = std::bit_cast<float>(feedDecibelsBits_.load(std::memory_order_relaxed));
        const double ratio = DecibelsToGain(-feed);
        const double amount = amountPercent_.load(std::memory_order_relaxed) / 100.0;
        crossGain_ = static_cast<float>(amount * ratio / (1.0 + ratio));
        const double cutoff = cutoff_.load(std::memory_order_relaxed);
        for (auto& f : lowPass_) f.Design(rate_, cutoff);
        // The low-pass delays low frequencies by 1 / (2 pi fc) already; D adds the rest.
        const double groupDelay = 1.0 / (2.0 * std::numbers::pi * cutoff);
        const double extra = std::max(0.0, kInterauralDelaySeconds - groupDelay);
        const auto delay = static_cast<std::uint32_t>(std::lround(extra * rate_));
        for (auto& d : crossDelay_)
            if (d.Delay() != delay) d.SetDelay(delay);
    }

    // The crossfeed on the folded-down pair.
    void RunStage(float* left, float* right, std::uint32_t frames) override {
        if (crossGain_ == 0.0f) return;  // amount 0: the plain downmix, bit for bit
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float l = left[i];
            const float r = right[i];
            const float lowLeft = lowPass_[0].Run(l);
            const float lowRight = lowPass_[1].Run(r);
            const float towardsRight = crossDelay_[0].Run(lowLeft);
            const float towardsLeft = crossDelay_[1].Run(lowRight);
            left[i] = l - crossGain_ * lowLeft + crossGain_ * towardsLeft;
            right[i] = r - crossGain_ * lowRight + crossGain_ * towardsRight;
        }
        for (auto& f : lowPass_) f.ResetIfBroken();
    }

    double rate_ = kDefaultStreamRate;
    OnePoleLowPass lowPass_[2];
    FrameDelay<kCrossDelayCapacity> crossDelay_[2];
    float crossGain_ = 0.0f;
    std::atomic<std::uint32_t> feedDecibelsBits_{std::bit_cast<std::uint32_t>(kDefaultFeedDecibels)};
    std::atomic<std::uint32_t> cutoff_{kDefaultCutoff};
    std::atomic<std::uint32_t> amountPercent_{kMaxAmountPercent};
};

}  // namespace

HRESULT CreateHeadphoneDownmixer(REFIID riid, void** ppv) {
    return CreateComponentObject<HeadphoneDownmixer>(riid, ppv);
}

}  // namespace refcomp
