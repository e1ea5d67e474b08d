// SSE2 fold-downs: two frames per vector, front left and right side by side, so one vector holds
// [L R L' R'] and each tap is one multiply and one add for both columns and two frames.
#include <cstddef>
#include <utility>

#include "lfx/kernels/fold_kernels.h"
#include "platform/simd.h"

namespace {

// [a_i a_j b_k b_l]
template <int i, int j, int k, int l>
Float4 Pick(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(l, k, j, i));
}

// The tap vectors of two frames, in the pattern's tap order: lanes 0 and 1 the left and right
// column's inputs of the first frame, lanes 2 and 3 those of the second.
// FL+FR+BL+BR: front pairs, back pairs.
struct QuadPairs {
    static constexpr const StereoFoldPattern& kPattern = kQuadToStereo;
    static void Load(const float* s, Float4 (&taps)[2]) {
        const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4);
        taps[0] = Pick<0, 1, 0, 1>(a, b);
        taps[1] = Pick<2, 3, 2, 3>(a, b);
    }
};

// FL+FR+FC+BC: front pairs, center twice, back center twice.
struct SurroundPairs {
    static constexpr const StereoFoldPattern& kPattern = kSurroundToStereo;
    static void Load(const float* s, Float4 (&taps)[3]) {
        const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4);
        taps[0] = Pick<0, 1, 0, 1>(a, b);
        taps[1] = Pick<2, 2, 2, 2>(a, b);
        taps[2] = Pick<3, 3, 3, 3>(a, b);
    }
};

// FL+FR+FC+LFE+BL+BR: front pairs, back pairs, center twice; two frames are three vectors.
struct FiveOnePairs {
    static constexpr const StereoFoldPattern& kPattern = kFiveOneToStereo;
    static void Load(const float* s, Float4 (&taps)[3]) {
        const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4), c = LoadFloat4(s + 8);
        taps[0] = Pick<0, 1, 2, 3>(a, b);
        taps[1] = Pick<0, 1, 2, 3>(b, c);
        taps[2] = Pick<2, 2, 0, 0>(a, c);
    }
};

// FL+FR+FC+LFE+BL+BR+SL+SR: front pairs, back pairs, center twice, side pairs.
struct SevenOnePairs {
    static constexpr const StereoFoldPattern& kPattern = kSevenOneToStereo;
    static void Load(const float* s, Float4 (&taps)[4]) {
        const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4), c = LoadFloat4(s + 8), d = LoadFloat4(s + 12);
        taps[0] = Pick<0, 1, 0, 1>(a, c);
        taps[1] = Pick<0, 1, 0, 1>(b, d);
        taps[2] = Pick<2, 2, 2, 2>(a, c);
        taps[3] = Pick<2, 3, 2, 3>(b, d);
    }
};

// sum = gain x taps + sum over the taps in row order, from 0; spelled out so the taps and gains
// stay in registers.
template <std::size_t... t>
Float4 SumTaps(const Float4* gains, const Float4* taps, std::index_sequence<t...>) {
    Float4 sum = ZeroFloat4();
    ((sum = AddFloat4(MultiplyFloat4(gains[t], taps[t]), sum)), ...);
    return sum;
}

template <class Pairs>
void FoldToStereo(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    constexpr std::size_t kChannels = Pairs::kPattern.inChannels;
    constexpr std::size_t kTaps = Pairs::kPattern.tapCount;
    Float4 gains[kTaps];
    for (std::size_t t = 0; t < kTaps; ++t) {
        const float left = plan.outputs[0].taps[t].gain, right = plan.outputs[1].taps[t].gain;
        gains[t] = _mm_setr_ps(left, right, left, right);
    }
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        Float4 taps[kTaps];
        Pairs::Load(source + kChannels * j, taps);
        const Float4 sum = SumTaps(gains, taps, std::make_index_sequence<kTaps>{});
        StoreFloat4(destination + 2 * j, sum);
    }
    for (; j < frames; ++j) FoldFrameToStereo<Pairs::kPattern>(plan, source + kChannels * j, destination + 2 * j);
}

}  // namespace

void FoldQuadToStereoSse2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<QuadPairs>(p, s, d, n);
}
void FoldSurroundToStereoSse2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<SurroundPairs>(p, s, d, n);
}
void FoldFiveOneToStereoSse2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<FiveOnePairs>(p, s, d, n);
}
void FoldSevenOneToStereoSse2(const DirectPlan& p, const float* s, float* d, std::size_t n) {
    FoldToStereo<SevenOnePairs>(p, s, d, n);
}
