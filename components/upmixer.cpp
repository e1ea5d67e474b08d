// Component 1: stereo-to-surround upmixer. A passive matrix spreads a stereo block over the
// four, five or seven channels of the output layout it was given: the centre takes the sum of
// left and right, the surrounds take their difference, and each surround is delayed by its own
// 8 to 17 ms so the surrounds are decorrelated from each other and, by precedence, the fronts
// stay the source of the image. The fronts are not delayed, so the latency is 0.
//
// Each matrix is orthonormal (its columns for left and right have unit length and are
// orthogonal), so any stereo input keeps exactly its energy, whatever its correlation.
#include <cmath>
#include <cstdint>

#include "components/block_channels.h"
#include "components/component_factories.h"
#include "components/component_object.h"
#include "components/frame_delay.h"
#include "components/stream_rate.h"

namespace refcomp {

namespace {

// Room for 17 ms at the highest rate the components accept.
constexpr std::uint32_t kSurroundDelayCapacity = 8192;

enum class Layout { PassThrough, Quad, Five, Seven };

// One surround output: its position, its sign on the difference signal and its delay.
struct SurroundFeed {
    std::uint32_t position;
    float sign;
    double delaySeconds;
};

// The five-channel and seven-channel matrices: fronts at a, centre at c, each surround at s.
// Unit length: a^2 + c^2 + (surrounds) s^2 = 1; orthogonal: c^2 = (surrounds) s^2.
constexpr float kFrontGain = 0.70710677f;
constexpr float kCentreGain = 0.5f;
constexpr float kFiveSurroundGain = 0.35355338f;   // sqrt(1/8)
constexpr float kSevenSurroundGain = 0.25f;        // sqrt(1/16)
// The quad matrix has no centre, so a little of each side goes into the other front instead:
// fronts p L + q R and q L + p R with p = cos^2(pi/8), q = sin^2(pi/8), surrounds at sqrt(1/8).
// Then p^2 + q^2 + 2 s^2 = 1 and 2 p q = 2 s^2. The fronts keep 15 dB of separation.
constexpr float kQuadDirectGain = 0.85355339f;
constexpr float kQuadCrossGain = 0.14644661f;

constexpr SurroundFeed kFiveFeeds[] = {{kBackLeft, 1.0f, 0.010}, {kBackRight, -1.0f, 0.013}};
constexpr SurroundFeed kSevenFeeds[] = {{kSideLeft, 1.0f, 0.008},
                                        {kSideRight, -1.0f, 0.011},
                                        {kBackLeft, 1.0f, 0.014},
                                        {kBackRight, -1.0f, 0.017}};
constexpr std::uint32_t kMaxFeeds = 4;

// The layout for an output mask: quad and seven channels as given, stereo stays stereo, and
// every other layout gets the five channels that the host asks for on all other outputs.
Layout LayoutFor(DWORD outputMask) {
    if (outputMask == kQuadMask) return Layout::Quad;
    if (outputMask == kSevenChannelMask) return Layout::Seven;
    if (outputMask == kStereoMask) return Layout::PassThrough;
    return Layout::Five;
}

std::uint32_t MaskFor(Layout layout) {
    switch (layout) {
        case Layout::Quad: return kQuadMask;
        case Layout::Five: return kFiveChannelMask;
        case Layout::Seven: return kSevenChannelMask;
        case Layout::PassThrough: break;
    }
    return kStereoMask;
}

class Upmixer final : public ComponentObject<ComponentControl1> {
public:
    Upmixer() : ComponentObject(IID_ComponentControl1) { SetUp(Layout::Five, kDefaultStreamRate); }

    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) override {
        const HRESULT hr = CheckBlock(input, output);
        if (FAILED(hr)) return hr;
        PlanarBlock* block = input;
        if (block->presentMask != kStereoMask || layout_ == Layout::PassThrough) {
            // Only stereo is upmixed. Stale surround history must not leak into a later stereo
            // block, so the delays start from silence again.
            for (std::uint32_t f = 0; f < feedCount_; ++f) delays_[f].Clear();
            return S_OK;
        }
        if (!HasOutputBuffers(*block)) return E_INVALIDARG;
        Upmix(block);
        block->presentMask = MaskFor(layout_);
        return S_OK;
    }

private:
    // The layout follows the output format's channel mask.
    void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT&,
                   const UNCOMPRESSEDAUDIOFORMAT& output) override {
        SetUp(LayoutFor(output.dwChannelMask), rate);
    }

    void SetUp(Layout layout, double rate) {
        layout_ = layout;
        feeds_ = layout == Layout::Seven ? kSevenFeeds : kFiveFeeds;
        feedCount_ = layout == Layout::Seven ? 4 : (layout == Layout::PassThrough ? 0 : 2);
        surroundGain_ = layout == Layout::Seven ? kSevenSurroundGain : kFiveSurroundGain;
        for (std::uint32_t f = 0; f < kMaxFeeds; ++f) {
            const double seconds = f < feedCount_ ? feeds_[f].delaySeconds : 0.0;
            delays_[f].SetDelay(static_cast<std::uint32_t>(std::lround(seconds * rate)));
        }
    }

    bool HasOutputBuffers(const PlanarBlock& block) const {
        const std::uint32_t mask = MaskFor(layout_);
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            if ((mask & PositionBit(p)) != 0 && block.channels[p] == nullptr) return false;
        return true;
    }

    // Every frame's left and right are read before the fronts, which they share buffers with,
    // are written.
    void Upmix(PlanarBlock* block) {
        float* left = block->channels[kFrontLeft];
        float* right = block->channels[kFrontRight];
        float* centre = block->channels[kFrontCenter];
        for (std::uint32_t i = 0; i < block->frameCount; ++i) {
            const float l = left[i];
            const float r = right[i];
            if (layout_ == Layout::Quad) {
                left[i] = kQuadDirectGain * l + kQuadCrossGain * r;
                right[i] = kQuadCrossGain * l + kQuadDirectGain * r;
            } else {
                left[i] = kFrontGain * l;
                right[i] = kFrontGain * r;
                centre[i] = kCentreGain * (l + r);
            }
            const float difference = surroundGain_ * (l - r);
            for (std::uint32_t f = 0; f < feedCount_; ++f)
                block->channels[feeds_[f].position][i] = delays_[f].Run(feeds_[f].sign * difference);
        }
    }

    Layout layout_ = Layout::Five;
    const SurroundFeed* feeds_ = kFiveFeeds;
    std::uint32_t feedCount_ = 0;
    float surroundGain_ = kFiveSurroundGain;
    FrameDelay<kSurroundDelayCapacity> delays_[kMaxFeeds];
};

}  // namespace

HRESULT CreateUpmixer(REFIID riid, void** ppv) { return CreateComponentObject<Upmixer>(riid, ppv); }

}  // namespace refcomp
