// SSE2 direct-path kernels for any pair of 2, 4, 6 and 8 channels; see direct_kernels.h.
#include "lfx/kernels/direct_kernels.h"

#include "platform/simd.h"

namespace {

// Four interleaved frames -> one vector per channel, frames in lanes 0 to 3.
template <std::size_t kChannels>
void LoadFrames(const float* s, Float4 (&in)[kChannels]);

// FL+FR interleaved -> two channel vectors.
template <>
void LoadFrames<2>(const float* s, Float4 (&in)[2]) {
    const Float4 a = LoadFloat4(s), b = LoadFloat4(s + 4);
    in[0] = EvenLanes(a, b);
    in[1] = OddLanes(a, b);
}

// Four interleaved channels -> four channel vectors: one transpose.
template <>
void LoadFrames<4>(const float* s, Float4 (&in)[4]) {
    Float4 rows[4] = {LoadFloat4(s), LoadFloat4(s + 4), LoadFloat4(s + 8), LoadFloat4(s + 12)};
    Transpose4(rows);
    for (std::size_t c = 0; c < 4; ++c) in[c] = rows[c];
}

// Six interleaved channels -> six channel vectors: the first four of each frame gathered into rows
// and transposed, the last two picked out of the pairs that follow them.
template <>
void LoadFrames<6>(const float* s, Float4 (&in)[6]) {
    const Float4 v0 = LoadFloat4(s), v1 = LoadFloat4(s + 4), v2 = LoadFloat4(s + 8);
    const Float4 v3 = LoadFloat4(s + 12), v4 = LoadFloat4(s + 16), v5 = LoadFloat4(s + 20);
    Float4 front[4] = {v0, HighPairThenLowPair(v1, v2), v3, HighPairThenLowPair(v4, v5)};
    Transpose4(front);
    for (std::size_t c = 0; c < 4; ++c) in[c] = front[c];
    const Float4 rear01 = LowPairThenHighPair(v1, v2);  // frames 0 and 1, channels 4 and 5
    const Float4 rear23 = LowPairThenHighPair(v4, v5);  // frames 2 and 3, channels 4 and 5
    in[4] = EvenLanes(rear01, rear23);
    in[5] = OddLanes(rear01, rear23);
}

// Eight interleaved channels -> eight channel vectors: two transposes of four channels.
template <>
void LoadFrames<8>(const float* s, Float4 (&in)[8]) {
    for (std::size_t half = 0; half < 2; ++half) {
        const float* h = s + 4 * half;
        Float4 rows[4] = {LoadFloat4(h), LoadFloat4(h + 8), LoadFloat4(h + 16), LoadFloat4(h + 24)};
        Transpose4(rows);
        for (std::size_t c = 0; c < 4; ++c) in[4 * half + c] = rows[c];
    }
}

// One vector per channel -> four interleaved frames.
template <std::size_t kChannels>
void StoreFrames(float* d, const Float4 (&out)[kChannels]);

template <>
void StoreFrames<2>(float* d, const Float4 (&out)[2]) {
    StoreFloat4(d, InterleaveLow(out[0], out[1]));
    StoreFloat4(d + 4, InterleaveHigh(out[0], out[1]));
}

template <>
void StoreFrames<4>(float* d, const Float4 (&out)[4]) {
    Float4 rows[4] = {out[0], out[1], out[2], out[3]};
    Transpose4(rows);
    for (std::size_t f = 0; f < 4; ++f) StoreFloat4(d + 4 * f, rows[f]);
}

// The first four channels transposed into their frames, the last two paired and placed behind
// them: six consecutive vectors.
template <>
void StoreFrames<6>(float* d, const Float4 (&out)[6]) {
    Float4 rows[4] = {out[0], out[1], out[2], out[3]};
    Transpose4(rows);
    const Float4 rear01 = InterleaveLow(out[4], out[5]);   // frames 0 and 1, channels 4 and 5
    const Float4 rear23 = InterleaveHigh(out[4], out[5]);  // frames 2 and 3, channels 4 and 5
    StoreFloat4(d, rows[0]);
    StoreFloat4(d + 4, LowPairs(rear01, rows[1]));
    StoreFloat4(d + 8, HighPairs(rows[1], rear01));
    StoreFloat4(d + 12, rows[2]);
    StoreFloat4(d + 16, LowPairs(rear23, rows[3]));
    StoreFloat4(d + 20, HighPairs(rows[3], rear23));
}

template <>
void StoreFrames<8>(float* d, const Float4 (&out)[8]) {
    for (std::size_t half = 0; half < 2; ++half) {
        Float4 rows[4] = {out[4 * half], out[4 * half + 1], out[4 * half + 2], out[4 * half + 3]};
        Transpose4(rows);
        for (std::size_t f = 0; f < 4; ++f) StoreFloat4(d + 4 * half + 8 * f, rows[f]);
    }
}

// kIn interleaved input channels -> kOut interleaved output channels.
template <std::size_t kIn, std::size_t kOut>
void RunDirectPlanSse2(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    Float4 gains[kOut][kRemixRows - 1];
    for (std::size_t c = 0; c < kOut; ++c)
        for (std::uint32_t t = 0; t < plan.outputs[c].tapCount; ++t)
            gains[c][t] = BroadcastFloat4(plan.outputs[c].taps[t].gain);
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        Float4 in[kIn];
        LoadFrames<kIn>(source + kIn * j, in);
        Float4 out[kOut];
        for (std::size_t c = 0; c < kOut; ++c) {
            const DirectOutput& output = plan.outputs[c];
            if (output.kind == DirectOutputKind::kCopy) {
                out[c] = in[output.taps[0].channel];
                continue;
            }
            // kZero and kMix: the sum of no taps is 0.
            Float4 sum = ZeroFloat4();
            for (std::uint32_t t = 0; t < output.tapCount; ++t)
                sum = AddFloat4(MultiplyFloat4(gains[c][t], in[output.taps[t].channel]), sum);
            out[c] = sum;
        }
        StoreFrames<kOut>(destination + kOut * j, out);
    }
    RunDirectPlanReference(plan, source + kIn * j, destination + kOut * j, frames - j);
}

}  // namespace

const DirectKernel kSse2DirectKernels[4][4] = {
    {RunDirectPlanSse2<2, 2>, RunDirectPlanSse2<2, 4>, RunDirectPlanSse2<2, 6>, RunDirectPlanSse2<2, 8>},
    {RunDirectPlanSse2<4, 2>, RunDirectPlanSse2<4, 4>, RunDirectPlanSse2<4, 6>, RunDirectPlanSse2<4, 8>},
    {RunDirectPlanSse2<6, 2>, RunDirectPlanSse2<6, 4>, RunDirectPlanSse2<6, 6>, RunDirectPlanSse2<6, 8>},
    {RunDirectPlanSse2<8, 2>, RunDirectPlanSse2<8, 4>, RunDirectPlanSse2<8, 6>, RunDirectPlanSse2<8, 8>},
};
