// Component 6: look-ahead peak limiter, the last stage before the output. It keeps every sample
// at or below the ceiling of -1 dBFS, leaving headroom for the converter's reconstruction
// filter. The audio is delayed by a look-ahead of 5 ms (the reported latency), so the gain can
// start falling before a peak arrives:
//
// 1. For each frame the gain the loudest present channel needs, g = ceiling / peak (1 when the
//    peak is within the ceiling); all channels share one gain, so the image does not move.
// 2. The minimum of g over the look-ahead window and the current frame: the lowest gain that
//    any frame the output will reach within the window needs.
// 3. Release: the envelope follows a fall at once and recovers with a 100 ms time constant.
// 4. Attack: the moving average of the envelope over the same window turns each fall into a
//    straight ramp across the look-ahead. Every value averaged is at most the gain a delayed
//    frame needs when it leaves the window, so the average is too.
// A final clamp only catches the rounding of the running sum and replaces a NaN with silence.
//
// Steps 2 to 4 carry state from frame to frame; step 1 and the delayed, limited output do not. The
// fast sets run step 1 over the whole block in vectors, then the envelope frame by frame, then the
// output channel by channel in vectors (peak_limiter_kernels.h); the plain set runs the reference
// loop frame by frame.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "components/block_channels.h"
#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/frame_delay.h"
#include "components/peak_limiter_kernels.h"
#include "components/sliding_minimum.h"
#include "components/stream_rate.h"

namespace refcomp {

namespace {

constexpr double kLookAheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.100;
// A window of look-ahead + 1 frames: 1921 at the highest rate.
constexpr std::uint32_t kWindowCapacity = 2048;

class PeakLimiter final : public ComponentObject<ComponentControl6> {
public:
    PeakLimiter() : ComponentObject(IID_ComponentControl6) { SetUp(kDefaultStreamRate); }

    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) override {
        const HRESULT hr = CheckBlock(input, output);
        if (FAILED(hr)) return hr;
        float* present[kSpeakerPositionCount];
        std::uint32_t presentPositions[kSpeakerPositionCount];
        std::uint32_t count = 0;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
            float* samples = PresentChannel(*input, p);
            if (samples == nullptr) {
                // A channel that comes back later starts from silence, aligned with the rest.
                delays_[p].Clear();
                continue;
            }
            present[count] = samples;
            presentPositions[count] = p;
            ++count;
        }
        const LimiterKernels* kernels = SelectKernel(kKernels);
        if (kernels == nullptr) {
            RunPlain(present, presentPositions, count, input->frameCount);
        } else {
            RunBlock(*kernels, present, presentPositions, count, input->frameCount);
        }
        return S_OK;
    }

private:
    // The plain set runs the reference loop, frame by frame; the others the block steps.
    static constexpr const LimiterKernels* kKernels[kInstructionSetCount] = {nullptr, &kLimiterKernelsSse2,
                                                                             &kLimiterKernelsAvx2};

    // The reference: each frame's gain, then each channel's delayed sample limited with it.
    void RunPlain(float* const* present, const std::uint32_t* presentPositions, std::uint32_t count,
                  std::uint32_t frames) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float gain = NextGain(Peak(present, count, i));
            for (std::uint32_t c = 0; c < count; ++c)
                present[c][i] = Limit(delays_[presentPositions[c]].Run(present[c][i]) * gain);
        }
    }

    // The same steps a block at a time: every frame's needed gain (vector), the envelope and its
    // average's sum frame by frame, every frame's gain from the sum (vector), then each channel
    // delayed and limited (vector). Each frame gets the plain loop's values, since the envelope
    // sees the same needed gains in the same order and every other step works on one value.
    void RunBlock(const LimiterKernels& kernels, float* const* present, const std::uint32_t* presentPositions,
                  std::uint32_t count, std::uint32_t frames) {
        kernels.neededGains(present, count, frames, gains_);
        for (std::uint32_t i = 0; i < frames; ++i) sums_[i] = NextAverageSum(gains_[i]);
        kernels.gains(sums_, window_, frames, gains_);
        for (std::uint32_t c = 0; c < count; ++c) {
            delays_[presentPositions[c]].RunBlock(present[c], delayed_, frames);
            kernels.limit(delayed_, gains_, frames, present[c]);
        }
    }

    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT&) override {
        SetUp(rate);
    }

    void SetUp(double rate) {
        const auto lookAhead = static_cast<std::uint32_t>(std::lround(kLookAheadSeconds * rate));
        window_ = std::min(lookAhead + 1, kWindowCapacity);
        SetLatencyFrames(window_ - 1);
        for (auto& d : delays_) d.SetDelay(window_ - 1);
        minimum_.Reset(window_);
        std::fill(average_, average_ + kWindowCapacity, 1.0);
        averageSum_ = window_;
        averageIndex_ = 0;
        envelope_ = 1.0;
        release_ = 1.0 - std::exp(-1.0 / (kReleaseSeconds * rate));
    }

    static float Peak(float* const* present, std::uint32_t count, std::uint32_t i) {
        float peak = 0.0f;
        for (std::uint32_t c = 0; c < count; ++c) peak = std::max(peak, std::fabs(present[c][i]));
        return peak;
    }

    // Steps 1 to 4 for one frame; returns the gain for the frame leaving the delay.
    float NextGain(float peak) { return GainFor(NeededGain(peak)); }

    // Steps 2 to 4: the gain for the frame leaving the delay, from the gain a frame needs.
    float GainFor(float needed) { return static_cast<float>(NextAverageSum(needed) / window_); }

    // Steps 2 to 4 up to the average's sum, which divided by the window is the gain.
    double NextAverageSum(float needed) {
        const float lowest = minimum_.Push(needed);
        const double target = lowest;
        envelope_ = target < envelope_ ? target : envelope_ + release_ * (target - envelope_);
        averageSum_ += envelope_ - average_[averageIndex_];
        average_[averageIndex_] = envelope_;
        if (++averageIndex_ == window_) {
            averageIndex_ = 0;
            // Recomputing the sum once per window keeps rounding from building up over hours.
            averageSum_ = 0.0;
            for (std::uint32_t k = 0; k < window_; ++k) averageSum_ += average_[k];
        }
        return averageSum_;
    }

    static float Limit(float sample) { return LimitSample(sample); }

    std::uint32_t window_ = 1;
    FrameDelay<kWindowCapacity> delays_[kSpeakerPositionCount];
    SlidingMinimum<kWindowCapacity> minimum_;
    // The envelope and its average are kept in double: in float, the last steps of a release
    // towards unity would round away and leave the gain just short of 1.
    double average_[kWindowCapacity];
    double averageSum_ = 0.0;
    std::uint32_t averageIndex_ = 0;
    double envelope_ = 1.0;
    double release_ = 0.0;
    // Scratch of the block steps: each frame's needed gain and then its gain, its average's sum,
    // and one channel's delayed samples.
    float gains_[kMaxBlockFrames];
    double sums_[kMaxBlockFrames];
    float delayed_[kMaxBlockFrames];
};

}  // namespace

HRESULT CreatePeakLimiter(REFIID riid, void** ppv) {
    return CreateComponentObject<PeakLimiter>(riid, ppv);
}

}  // namespace refcomp
