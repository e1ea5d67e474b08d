// Component 3: front-channel dialog equaliser. A linear-phase FIR lifts the presence band where
// speech carries its consonants, 1 to 4 kHz, on front left, front right and front centre; every
// other present channel is delayed by the filter's delay, (taps - 1) / 2 frames, so the block
// stays aligned and the reported latency holds for every channel.
//
// SetParam1 sets the boost in whole dB, 0 to 12; larger values count as 12. The filter is the
// delayed unit impulse plus (gain - 1) times a band-pass, so 0 dB is an exact delay and every
// boost has the same linear phase. Before the first SetParam1 the boost is 6 dB.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "components/block_channels.h"
#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/decibels.h"
#include "components/fir_design.h"
#include "components/fir_history.h"
#include "components/stream_rate.h"
#include "components/symmetric_fir.h"

namespace refcomp {

namespace {

constexpr std::uint32_t kMaxBoostDecibels = 12;
constexpr std::uint32_t kDefaultBoostDecibels = 6;
constexpr double kPresenceLow = 1000.0;
constexpr double kPresenceHigh = 4000.0;
// 10 ms of signal resolves the 1 kHz edge with a transition of about 550 Hz.
constexpr double kFilterSeconds = 0.010;

class DialogEqualizer final : public ComponentObject<ComponentControl3> {
public:
    DialogEqualizer() : ComponentObject(IID_ComponentControl3) { Design(kDefaultStreamRate); }

    // Takes effect at the next Process, which rebuilds the taps on its own thread.
    HRESULT STDMETHODCALLTYPE SetParam1(UINT32 value) override {
        boostDecibels_.store(std::min(value, kMaxBoostDecibels), std::memory_order_relaxed);
        boostChanged_.store(1, std::memory_order_release);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) override {
        const HRESULT hr = CheckBlock(input, output);
        if (FAILED(hr)) return hr;
        if (boostChanged_.exchange(0, std::memory_order_acquire) != 0) BuildTaps();
        const std::uint32_t frames = input->frameCount;
        const std::uint32_t history = tapCount_ - 1;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
            float* samples = PresentChannel(*input, p);
            if (samples == nullptr) {
                // A channel that comes back later starts from silence, aligned with the rest.
                history_[p].Clear();
                continue;
            }
            const float* window = history_[p].Load(samples, frames, history);
            if (p == kFrontLeft || p == kFrontRight || p == kFrontCenter) {
                RunSymmetricFir(taps_, history, window, frames, samples, &shifted_);
            } else {
                std::copy(window + history / 2, window + history / 2 + frames, samples);
            }
            history_[p].Advance(frames, history);
        }
        return S_OK;
    }

private:
    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT&) override {
        Design(rate);
    }

    void Design(double rate) {
        tapCount_ = FirTapCount(rate, kFilterSeconds);
        DesignBandPass(rate, kPresenceLow, kPresenceHigh, tapCount_, bandPass_);
        BuildTaps();
        for (auto& h : history_) h.Reset();
        SetLatencyFrames((tapCount_ - 1) / 2);
    }

    void BuildTaps() {
        const double boost = static_cast<double>(boostDecibels_.load(std::memory_order_relaxed));
        const float excess = static_cast<float>(DecibelsToGain(boost) - 1.0);
        for (std::uint32_t k = 0; k < tapCount_; ++k) taps_[k] = excess * bandPass_[k];
        taps_[(tapCount_ - 1) / 2] += 1.0f;
    }

    std::uint32_t tapCount_ = 1;
    float bandPass_[kMaxFirTaps];
    float taps_[kMaxFirTaps];
    // One history per speaker position, so any present channel can be filtered or delayed.
    FirHistory history_[kSpeakerPositionCount];
    // Scratch of the AVX2 filter, shared by the channels.
    FirShiftedWindows shifted_;
    std::atomic<std::uint32_t> boostDecibels_{kDefaultBoostDecibels};
    std::atomic<std::uint32_t> boostChanged_{0};
};

}  // namespace

HRESULT CreateDialogEqualizer(REFIID riid, void** ppv) {
    return CreateComponentObject<DialogEqualizer>(riid, ppv);
}

}  // namespace refcomp
