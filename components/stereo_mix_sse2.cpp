// The stereo mix four frames at a time.
#include "components/stereo_mix.h"
#include "platform/simd.h"

namespace refcomp {

void MixToStereoSse2(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left, float* right) {
    std::uint32_t i = 0;
    // With 10 frames this loop covers 0 to 7 and MixFrame finishes 8 and 9.
    for (; i + 4 <= frames; i += 4) {
        Float4 l = ZeroFloat4();
        Float4 r = ZeroFloat4();
        for (std::uint32_t k = 0; k < count; ++k) {
            const Float4 x = LoadFloat4(inputs[k].samples + i);
            // A fused multiply-add would round once instead of twice and could lose bit equality
            // with MixFrame.
            l = AddFloat4(l, MultiplyFloat4(BroadcastFloat4(inputs[k].left), x));
            r = AddFloat4(r, MultiplyFloat4(BroadcastFloat4(inputs[k].right), x));
        }
        // Storing inside the input loop would overwrite samples that a later input sharing this
        // buffer still needs.
        StoreFloat4(left + i, l);
        StoreFloat4(right + i, r);
    }
    for (; i < frames; ++i) MixFrame(inputs, count, i, left, right);
}

}  // namespace refcomp
