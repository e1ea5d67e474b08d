// What the two downmixing components (4 and 5) have in common: the fold-down to stereo with its
// two parameters, the hand-over of parameter values from the setters to Process, and the order of
// work in Process. Each downmixer adds its own stereo stage, which runs on the folded-down front
// pair, and its own parameters.
//
// Shared parameters (every value is accepted; out-of-range values are clamped):
// - SetParam5: low-frequency channel mixed into both sides, in percent, 0 (dropped) to 100.
//   Before the first call it is 0.
// - SetComponent1Active: see StereoDownmix; it changes the fold-down of upmixed blocks. Before
//   the first call it is 1.
// The latency is 0 (ComponentObject's default): neither downmixer delays the direct path.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "components/block_channels.h"
#include "components/component_object.h"
#include "components/stereo_downmix.h"

namespace refcomp {

template <class Control>
class DownmixerBase : public ComponentObject<Control> {
public:
    // The setters only store; the next Process takes the values over on its own thread.
    HRESULT STDMETHODCALLTYPE SetComponent1Active(UINT32 active) override {
        return Store(component1Active_, active != 0 ? 1u : 0u);
    }
    HRESULT STDMETHODCALLTYPE SetParam5(UINT32 value) override {
        return Store(lfePercent_, std::min(value, kMaxLfePercent));
    }

    // Real-time path. The stage sees the parameters of every setter call made before this one.
    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) final {
        const HRESULT hr = CheckBlock(input, output);
        if (FAILED(hr)) return hr;
        if (input->channels[kFrontLeft] == nullptr || input->channels[kFrontRight] == nullptr)
            return E_INVALIDARG;
        if (changed_.exchange(0, std::memory_order_acquire) != 0) ApplyParameters();
        downmix_.Run(input);
        RunStage(input->channels[kFrontLeft], input->channels[kFrontRight], input->frameCount);
        return S_OK;
    }

protected:
    explicit DownmixerBase(const IID& controlId) : ComponentObject<Control>(controlId) {}

    // Stores a parameter value for the next Process and flags the change. The release store of
    // the flag publishes the value stored before it to Process's acquire exchange.
    HRESULT Store(std::atomic<std::uint32_t>& target, std::uint32_t value) {
        target.store(value, std::memory_order_relaxed);
        changed_.store(1, std::memory_order_release);
        return S_OK;
    }

    // Takes the stored values over into the stage and the fold-down. Process calls it after a
    // change; a downmixer also calls it from its configuration code where the stage depends on
    // more than the values (at construction, or on a new stream rate).
    void ApplyParameters() {
        ApplyStageParameters();
        downmix_.SetLfePercent(lfePercent_.load(std::memory_order_relaxed));
        downmix_.SetComponent1Active(component1Active_.load(std::memory_order_relaxed));
    }

private:
    // The downmixer's own part of ApplyParameters: derives the stage's working values from its
    // stored parameters.
    virtual void ApplyStageParameters() = 0;
    // The downmixer's own stereo stage, in place on the folded-down front pair. Real-time path.
    virtual void RunStage(float* left, float* right, std::uint32_t frames) = 0;

    StereoDownmix downmix_;
    std::atomic<std::uint32_t> lfePercent_{0};
    std::atomic<std::uint32_t> component1Active_{1};
    std::atomic<std::uint32_t> changed_{0};
};

}  // namespace refcomp
