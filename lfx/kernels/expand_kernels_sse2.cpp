// SSE2 expansions: two frames per step, the input's floats moved into place beside zeros, the
// plain reference loop for a last odd frame. Pure moves and zeros, so the bits are those of the
// planar path's copies.
#include "lfx/kernels/expand_kernels.h"

#include "platform/simd.h"

namespace {

// [a_i a_j b_k b_l]
template <int i, int j, int k, int l>
Float4 Pick(Float4 a, Float4 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(l, k, j, i));
}

}  // namespace

// FL+FR -> FL+FR+BL+BR: [L R 0 0] per frame.
void ExpandStereoToQuadSse2(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    const Float4 zero = ZeroFloat4();
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        const Float4 v = LoadFloat4(source + 2 * j);  // L R L' R'
        StoreFloat4(destination + 4 * j, Pick<0, 1, 0, 1>(v, zero));
        StoreFloat4(destination + 4 * j + 4, Pick<2, 3, 0, 1>(v, zero));
    }
    RunDirectPlanReference(plan, source + 2 * j, destination + 4 * j, frames - j);
}

// FL+FR -> FL+FR+FC+LFE+BL+BR: two frames are [L R 0 0] [0 0 L' R'] [0 0 0 0].
void ExpandStereoToFiveOneSse2(const DirectPlan& plan, const float* source, float* destination,
                               std::size_t frames) {
    const Float4 zero = ZeroFloat4();
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        const Float4 v = LoadFloat4(source + 2 * j);
        float* d = destination + 6 * j;
        StoreFloat4(d, Pick<0, 1, 0, 1>(v, zero));
        StoreFloat4(d + 4, Pick<0, 1, 2, 3>(zero, v));
        StoreFloat4(d + 8, zero);
    }
    RunDirectPlanReference(plan, source + 2 * j, destination + 6 * j, frames - j);
}

// FL+FR -> FL+FR+FC+LFE+BL+BR+SL+SR: [L R 0 0] [0 0 0 0] per frame.
void ExpandStereoToSevenOneSse2(const DirectPlan& plan, const float* source, float* destination,
                                std::size_t frames) {
    const Float4 zero = ZeroFloat4();
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        const Float4 v = LoadFloat4(source + 2 * j);
        float* d = destination + 8 * j;
        StoreFloat4(d, Pick<0, 1, 0, 1>(v, zero));
        StoreFloat4(d + 4, zero);
        StoreFloat4(d + 8, Pick<2, 3, 0, 1>(v, zero));
        StoreFloat4(d + 12, zero);
    }
    RunDirectPlanReference(plan, source + 2 * j, destination + 8 * j, frames - j);
}

// FL+FR+FC+LFE+BL+BR -> the same and SL+SR: each frame's six floats, then two zeros.
void ExpandFiveOneToSevenOneSse2(const DirectPlan& plan, const float* source, float* destination,
                                 std::size_t frames) {
    const Float4 zero = ZeroFloat4();
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        const float* s = source + 6 * j;
        const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4), c = LoadFloat4(s + 8);
        float* d = destination + 8 * j;
        StoreFloat4(d, a);                            // FL FR FC LFE
        StoreFloat4(d + 4, Pick<0, 1, 0, 1>(b, zero));  // BL BR 0 0
        StoreFloat4(d + 8, Pick<2, 3, 0, 1>(b, c));     // FL' FR' FC' LFE'
        StoreFloat4(d + 12, Pick<2, 3, 0, 1>(c, zero));  // BL' BR' 0 0
    }
    RunDirectPlanReference(plan, source + 6 * j, destination + 8 * j, frames - j);
}
