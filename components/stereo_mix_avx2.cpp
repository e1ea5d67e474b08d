// The stereo mix eight frames at a time. Compiled for AVX2 alone; runs only when the process
// dispatches to it.
#include "components/stereo_mix.h"
#include "platform/simd_avx2.h"

namespace refcomp {

ZAVO_TARGET_AVX2 void MixToStereoAvx2(const MixInput* inputs, std::uint32_t count, std::uint32_t frames, float* left,
                                      float* right) {
    std::uint32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        Float8 l = ZeroFloat8();
        Float8 r = ZeroFloat8();
        for (std::uint32_t k = 0; k < count; ++k) {
            const Float8 x = LoadFloat8(inputs[k].samples + i);
            l = AddFloat8(l, MultiplyFloat8(BroadcastFloat8(inputs[k].left), x));
            r = AddFloat8(r, MultiplyFloat8(BroadcastFloat8(inputs[k].right), x));
        }
        StoreFloat8(left + i, l);
        StoreFloat8(right + i, r);
    }
    for (; i < frames; ++i) MixFrame(inputs, count, i, left, right);
    EndFloat8Code();
}

}  // namespace refcomp
