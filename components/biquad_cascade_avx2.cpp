// Biquad cascades four channels per AVX2 double vector, two vectors in flight. Each group of four
// frames of four channels is loaded as four 16-byte rows, transposed so that each vector holds one
// frame of the four channels, run through both sections frame by frame and transposed back: the
// transposes cost two moves a frame where a frame of four scattered samples would take eight.
// Every function here is compiled for AVX2 alone and runs only when the process dispatches to it;
// the kernel clears the upper register halves before it returns or calls into SSE2 code.
#include <immintrin.h>

#include "components/biquad_cascade.h"
#include "platform/cpu_features.h"

namespace refcomp {

namespace {

using Double4 = __m256d;

struct SectionCoefficients {
    ZAVO_TARGET_AVX2 explicit SectionCoefficients(const BiquadCoefficients& c)
        : b0(_mm256_set1_pd(c.b0)), b1(_mm256_set1_pd(c.b1)), b2(_mm256_set1_pd(c.b2)), a1(_mm256_set1_pd(c.a1)),
          a2(_mm256_set1_pd(c.a2)) {}
    Double4 b0, b1, b2, a1, a2;
};

// The states of one section for four channels, lane k channel k.
struct StateQuad {
    Double4 z1;
    Double4 z2;
};

ZAVO_TARGET_AVX2 inline StateQuad LoadStates(const CascadeChannel* channels, BiquadState* CascadeChannel::*section) {
    const BiquadState& a = *(channels[0].*section);
    const BiquadState& b = *(channels[1].*section);
    const BiquadState& c = *(channels[2].*section);
    const BiquadState& d = *(channels[3].*section);
    return {_mm256_setr_pd(a.z1, b.z1, c.z1, d.z1), _mm256_setr_pd(a.z2, b.z2, c.z2, d.z2)};
}

ZAVO_TARGET_AVX2 inline void StoreStates(const StateQuad& s, const CascadeChannel* channels,
                                         BiquadState* CascadeChannel::*section) {
    // Unaligned stores: the 64-bit Windows compiler does not promise 32-byte stack alignment.
    double z1[4];
    double z2[4];
    _mm256_storeu_pd(z1, s.z1);
    _mm256_storeu_pd(z2, s.z2);
    for (int k = 0; k < 4; ++k) *(channels[k].*section) = {z1[k], z2[k]};
}

// RunBiquad on all four lanes, operation for operation.
ZAVO_TARGET_AVX2 inline Double4 RunSection(const SectionCoefficients& c, StateQuad& s, Double4 x) {
    const Double4 y = _mm256_add_pd(_mm256_mul_pd(c.b0, x), s.z1);
    s.z1 = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(c.b1, x), _mm256_mul_pd(c.a1, y)), s.z2);
    s.z2 = _mm256_sub_pd(_mm256_mul_pd(c.b2, x), _mm256_mul_pd(c.a2, y));
    return y;
}

// Four channels with their states.
struct ChannelQuad {
    float* samples[4];
    StateQuad first;
    StateQuad second;
};

ZAVO_TARGET_AVX2 inline ChannelQuad LoadQuad(const CascadeChannel* channels) {
    return {{channels[0].samples, channels[1].samples, channels[2].samples, channels[3].samples},
            LoadStates(channels, &CascadeChannel::first),
            LoadStates(channels, &CascadeChannel::second)};
}

ZAVO_TARGET_AVX2 inline void StoreQuad(const ChannelQuad& quad, const CascadeChannel* channels) {
    StoreStates(quad.first, channels, &CascadeChannel::first);
    StoreStates(quad.second, channels, &CascadeChannel::second);
}

// One frame of the four channels through both sections, with the float rounding in between, as
// four floats.
ZAVO_TARGET_AVX2 inline __m128 RunFrame(const SectionCoefficients& first, const SectionCoefficients& second,
                                        ChannelQuad& quad, __m128 frame) {
    const Double4 lifted = _mm256_cvtps_pd(_mm256_cvtpd_ps(RunSection(first, quad.first, _mm256_cvtps_pd(frame))));
    return _mm256_cvtpd_ps(RunSection(second, quad.second, lifted));
}

// Frames i to i + 3 of four channels as four rows of four floats, transposed so that row f holds
// frame i + f of the four channels (and back again on the way out).
struct FourFrames {
    __m128 frame[4];
};

ZAVO_TARGET_AVX2 inline FourFrames LoadFourFrames(const ChannelQuad& quad, std::uint32_t i) {
    FourFrames f = {{_mm_loadu_ps(quad.samples[0] + i), _mm_loadu_ps(quad.samples[1] + i),
                     _mm_loadu_ps(quad.samples[2] + i), _mm_loadu_ps(quad.samples[3] + i)}};
    _MM_TRANSPOSE4_PS(f.frame[0], f.frame[1], f.frame[2], f.frame[3]);
    return f;
}

ZAVO_TARGET_AVX2 inline void StoreFourFrames(const ChannelQuad& quad, std::uint32_t i, FourFrames f) {
    _MM_TRANSPOSE4_PS(f.frame[0], f.frame[1], f.frame[2], f.frame[3]);
    for (int k = 0; k < 4; ++k) _mm_storeu_ps(quad.samples[k] + i, f.frame[k]);
}

// Frame i of the four channels, one sample at a time in and out: the last frames of a block.
ZAVO_TARGET_AVX2 inline void RunOneFrame(const SectionCoefficients& first, const SectionCoefficients& second,
                                         ChannelQuad& quad, std::uint32_t i) {
    float* const* s = quad.samples;
    alignas(16) float out[4];
    _mm_store_ps(out, RunFrame(first, second, quad, _mm_setr_ps(s[0][i], s[1][i], s[2][i], s[3][i])));
    for (int k = 0; k < 4; ++k) s[k][i] = out[k];
}

// Channels 0 to 7: two quads in flight fill each other's feedback latency. Frame by frame in
// turns, so the processor finds the other quad's work next to each quad's dependent steps instead
// of four frames later. Named variables, not an array, so the compiler keeps the states in
// registers.
ZAVO_TARGET_AVX2 void RunTwoQuads(const SectionCoefficients& first, const SectionCoefficients& second,
                                  const CascadeChannel* channels, std::uint32_t frames) {
    ChannelQuad quad0 = LoadQuad(channels);
    ChannelQuad quad1 = LoadQuad(channels + 4);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        // Written out frame by frame, not as a loop, so the frames stay in registers.
        FourFrames f0 = LoadFourFrames(quad0, i);
        FourFrames f1 = LoadFourFrames(quad1, i);
        f0.frame[0] = RunFrame(first, second, quad0, f0.frame[0]);
        f1.frame[0] = RunFrame(first, second, quad1, f1.frame[0]);
        f0.frame[1] = RunFrame(first, second, quad0, f0.frame[1]);
        f1.frame[1] = RunFrame(first, second, quad1, f1.frame[1]);
        f0.frame[2] = RunFrame(first, second, quad0, f0.frame[2]);
        f1.frame[2] = RunFrame(first, second, quad1, f1.frame[2]);
        f0.frame[3] = RunFrame(first, second, quad0, f0.frame[3]);
        f1.frame[3] = RunFrame(first, second, quad1, f1.frame[3]);
        StoreFourFrames(quad0, i, f0);
        StoreFourFrames(quad1, i, f1);
    }
    for (; i < frames; ++i) {
        RunOneFrame(first, second, quad0, i);
        RunOneFrame(first, second, quad1, i);
    }
    StoreQuad(quad0, channels);
    StoreQuad(quad1, channels + 4);
}

// Channels 0 to 3.
ZAVO_TARGET_AVX2 void RunOneQuad(const SectionCoefficients& first, const SectionCoefficients& second,
                                 const CascadeChannel* channels, std::uint32_t frames) {
    ChannelQuad quad = LoadQuad(channels);
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        FourFrames f = LoadFourFrames(quad, i);
        f.frame[0] = RunFrame(first, second, quad, f.frame[0]);
        f.frame[1] = RunFrame(first, second, quad, f.frame[1]);
        f.frame[2] = RunFrame(first, second, quad, f.frame[2]);
        f.frame[3] = RunFrame(first, second, quad, f.frame[3]);
        StoreFourFrames(quad, i, f);
    }
    for (; i < frames; ++i) RunOneFrame(first, second, quad, i);
    StoreQuad(quad, channels);
}

}  // namespace

ZAVO_TARGET_AVX2 void RunBiquadCascadeAvx2(const BiquadCoefficients& first, const BiquadCoefficients& second,
                                           const CascadeChannel* channels, std::uint32_t count,
                                           std::uint32_t frames) {
    std::uint32_t c = 0;
    {
        const SectionCoefficients firstVector(first);
        const SectionCoefficients secondVector(second);
        for (; c + 8 <= count; c += 8) RunTwoQuads(firstVector, secondVector, channels + c, frames);
        for (; c + 4 <= count; c += 4) RunOneQuad(firstVector, secondVector, channels + c, frames);
    }
    _mm256_zeroupper();
    // The last one to three channels: the SSE2 kernel's pairs, and a last odd channel as plain.
    if (c < count) RunBiquadCascadeSse2(first, second, channels + c, count - c, frames);
}

}  // namespace refcomp
