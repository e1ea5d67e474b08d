// Component 2: gentle loudness stage. A low shelf and a high shelf lift the ends of the spectrum
// by a few dB, the way the ear's sensitivity falls off there at moderate listening levels. It
// works on every present channel and has no latency.
//
// The chain state picks the shelf gains:
// - component1Active nonzero (the upmixer ran, or there is none): bass +2 dB instead of +4 dB.
//   The upmixer's centre carries the sum of both fronts, where the bass is most correlated, and
//   the fold-down to stereo adds it back into both sides, so the low end is fuller already.
// - stereoOutSelect 0 (the headphone downmixer follows): treble +1 dB; any other value (the
//   speaker downmixer): +2 dB. Headphones bring the highs straight to the ear, while speakers
//   lose some to the room and to listening off axis.
#include <atomic>
#include <cstdint>

#include "components/biquad.h"
#include "components/biquad_cascade.h"
#include "components/block_channels.h"
#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/stream_rate.h"

namespace refcomp {

namespace {

constexpr double kBassCorner = 100.0;
constexpr double kTrebleCorner = 8000.0;
constexpr double kBassGain[2] = {4.0, 2.0};    // by component1Active != 0
constexpr double kTrebleGain[2] = {1.0, 2.0};  // by stereoOutSelect != 0

class LoudnessStage final : public ComponentObject<ComponentControl2> {
public:
    LoudnessStage() : ComponentObject(IID_ComponentControl2) { Design(kDefaultStreamRate); }

    // Called right before each Process; the two values only select precomputed designs.
    HRESULT STDMETHODCALLTYPE SetChainState(UINT32 component1Active, UINT32 stereoOutSelect) override {
        bassChoice_.store(component1Active != 0 ? 1 : 0, std::memory_order_relaxed);
        trebleChoice_.store(stereoOutSelect != 0 ? 1 : 0, std::memory_order_relaxed);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) override {
        const HRESULT hr = CheckBlock(input, output);
        if (FAILED(hr)) return hr;
        const BiquadCoefficients& bass = bass_[bassChoice_.load(std::memory_order_relaxed)];
        const BiquadCoefficients& treble = treble_[trebleChoice_.load(std::memory_order_relaxed)];
        CascadeChannel present[kSpeakerPositionCount];
        std::uint32_t count = 0;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
            float* samples = PresentChannel(*input, p);
            if (samples == nullptr) {
                // A channel that comes back later starts from rest, not from its old state.
                bassState_[p] = {};
                trebleState_[p] = {};
                continue;
            }
            present[count++] = {samples, &bassState_[p], &trebleState_[p]};
        }
        RunBiquadCascade(bass, treble, present, count, input->frameCount);
        // A shelf that a NaN, an infinity or an overflow reached would stay broken for good.
        for (std::uint32_t c = 0; c < count; ++c) {
            ResetIfBroken(*present[c].first);
            ResetIfBroken(*present[c].second);
        }
        return S_OK;
    }

private:
    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT&) override {
        Design(rate);
        for (auto& s : bassState_) s = {};
        for (auto& s : trebleState_) s = {};
    }

    void Design(double rate) {
        for (int k = 0; k < 2; ++k) {
            bass_[k] = LowShelf(rate, kBassCorner, kBassGain[k]);
            treble_[k] = HighShelf(rate, kTrebleCorner, kTrebleGain[k]);
        }
    }

    BiquadCoefficients bass_[2];
    BiquadCoefficients treble_[2];
    BiquadState bassState_[kSpeakerPositionCount];
    BiquadState trebleState_[kSpeakerPositionCount];
    // Before the first SetChainState the stage assumes the upmixer ran and headphones follow.
    std::atomic<std::uint32_t> bassChoice_{1};
    std::atomic<std::uint32_t> trebleChoice_{0};
};

}  // namespace

HRESULT CreateLoudnessStage(REFIID riid, void** ppv) {
    return CreateComponentObject<LoudnessStage>(riid, ppv);
}

}  // namespace refcomp
