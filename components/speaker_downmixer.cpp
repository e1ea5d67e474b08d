// Component 5: 5.1-to-stereo downmixer for speakers, with mid/side widening. After the fold-down
// the side signal S = (L - R) / 2 is raised by the widening amount above 300 Hz:
//
//   e = (w - 1) HP(S),   out L = L + e,   out R = R - e,   w = 1 + amount / 100
//
// which is the mid/side form L = M + w S, R = M - w S with the low end left alone: widened bass
// sounds phasey and costs headroom, while the image width comes from the upper range. The mid
// signal is never touched, so mono content passes exactly as the plain downmix.
//
// Parameters (every value is accepted; out-of-range values are clamped):
// - SetParam4: widening amount in percent, 0 (none) to 100 (side doubled). Before the first call
//   it is 50.
// - SetParam5: low-frequency channel mixed into both sides, in percent, 0 (dropped) to 100.
// - SetComponent1Active: see StereoDownmix; it changes the fold-down of upmixed blocks.
// These two setters and the fold-down come from DownmixerBase, SetFormats and GetLatencyFrames
// from ComponentObject.
// The latency is 0.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "components/biquad.h"
#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/downmixer_base.h"
#include "components/stream_rate.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kMaxWideningPercent = 100;
constexpr std::uint32_t kDefaultWideningPercent = 50;
constexpr double kWideningCorner = 300.0;
constexpr double kButterworthQ = 0.70710678;

class SpeakerDownmixer final : public DownmixerBase<ComponentControl5> {
public:
    SpeakerDownmixer() : DownmixerBase(IID_ComponentControl5) {
        highPass_ = HighPass(kDefaultStreamRate, kWideningCorner, kButterworthQ);
        ApplyParameters();
    }

    // The setters only store; the next Process takes the values over on its own thread.
    HRESULT STDMETHODCALLTYPE SetParam4(UINT32 value) override {
        return Store(wideningPercent_, std::min(value, kMaxWideningPercent));
    }

private:
    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT&) override {
        highPass_ = HighPass(rate, kWideningCorner, kButterworthQ);
        sideState_ = {};
    }

    void ApplyStageParameters() override {
        extraSide_ = static_cast<float>(wideningPercent_.load(std::memory_order_relaxed)) / 100.0f;
    }

    // The widening on the folded-down pair.
    void RunStage(float* left, float* right, std::uint32_t frames) override {
        if (extraSide_ == 0.0f) return;  // amount 0: the plain downmix, bit for bit
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float side = 0.5f * (left[i] - right[i]);
            const float extra = extraSide_ * RunBiquad(highPass_, sideState_, side);
            left[i] = left[i] + extra;
            right[i] = right[i] - extra;
        }
        ResetIfBroken(sideState_);
    }

    BiquadCoefficients highPass_;
    BiquadState sideState_;
    float extraSide_ = 0.0f;  // w - 1
    std::atomic<std::uint32_t> wideningPercent_{kDefaultWideningPercent};
};

}  // namespace

HRESULT CreateSpeakerDownmixer(REFIID riid, void** ppv) {
    return CreateComponentObject<SpeakerDownmixer>(riid, ppv);
}

}  // namespace refcomp
