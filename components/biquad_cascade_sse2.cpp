// Biquad cascades two channels per SSE2 double vector.
#include "components/biquad_cascade.h"
#include "platform/simd_double.h"

namespace refcomp {

namespace {

struct SectionCoefficients {
    explicit SectionCoefficients(const BiquadCoefficients& c)
        : b0(BroadcastDouble2(c.b0)), b1(BroadcastDouble2(c.b1)), b2(BroadcastDouble2(c.b2)),
          a1(BroadcastDouble2(c.a1)), a2(BroadcastDouble2(c.a2)) {}
    Double2 b0, b1, b2, a1, a2;
};

// The states of one section for a pair of channels, lane 0 the first channel.
struct StatePair {
    Double2 z1;
    Double2 z2;
};

StatePair LoadStates(const BiquadState& a, const BiquadState& b) {
    return {PairDouble2(a.z1, b.z1), PairDouble2(a.z2, b.z2)};
}

void StoreStates(const StatePair& s, BiquadState* a, BiquadState* b) {
    a->z1 = FirstLane(s.z1);
    b->z1 = SecondLane(s.z1);
    a->z2 = FirstLane(s.z2);
    b->z2 = SecondLane(s.z2);
}

// RunBiquad on both lanes, operation for operation.
inline Double2 RunSection(const SectionCoefficients& c, StatePair& s, Double2 x) {
    const Double2 y = AddDouble2(MultiplyDouble2(c.b0, x), s.z1);
    s.z1 = AddDouble2(SubtractDouble2(MultiplyDouble2(c.b1, x), MultiplyDouble2(c.a1, y)), s.z2);
    s.z2 = SubtractDouble2(MultiplyDouble2(c.b2, x), MultiplyDouble2(c.a2, y));
    return y;
}

// Channels [0, 2 * Pairs) of `channels`, lane 0 of pair p the channel 2p.
template <std::uint32_t Pairs>
void RunPairs(const SectionCoefficients& first, const SectionCoefficients& second,
              const CascadeChannel* channels, std::uint32_t frames) {
    StatePair firstStates[Pairs];
    StatePair secondStates[Pairs];
    float* a[Pairs];
    float* b[Pairs];
    for (std::uint32_t p = 0; p < Pairs; ++p) {
        const CascadeChannel& x = channels[2 * p];
        const CascadeChannel& y = channels[2 * p + 1];
        firstStates[p] = LoadStates(*x.first, *y.first);
        secondStates[p] = LoadStates(*x.second, *y.second);
        a[p] = x.samples;
        b[p] = y.samples;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (std::uint32_t p = 0; p < Pairs; ++p) {
            const Double2 lifted = RoundToFloat(RunSection(first, firstStates[p], LoadFloatPair(a[p] + i, b[p] + i)));
            StoreFloatPair(a[p] + i, b[p] + i, RunSection(second, secondStates[p], lifted));
        }
    }
    for (std::uint32_t p = 0; p < Pairs; ++p) {
        const CascadeChannel& x = channels[2 * p];
        const CascadeChannel& y = channels[2 * p + 1];
        StoreStates(firstStates[p], x.first, y.first);
        StoreStates(secondStates[p], x.second, y.second);
    }
}

// Two pairs in flight fill the feedback latency of each other; more would spill the states.
constexpr std::uint32_t kPairsInFlight = 2;

}  // namespace

void RunBiquadCascadeSse2(const BiquadCoefficients& first, const BiquadCoefficients& second,
                          const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    const SectionCoefficients firstVector(first);
    const SectionCoefficients secondVector(second);
    std::uint32_t c = 0;
    for (; c + 2 * kPairsInFlight <= count; c += 2 * kPairsInFlight)
        RunPairs<kPairsInFlight>(firstVector, secondVector, channels + c, frames);
    for (; c + 2 <= count; c += 2) RunPairs<1>(firstVector, secondVector, channels + c, frames);
    if (c < count) RunBiquadCascadePlain(first, second, channels + c, 1, frames);
}

}  // namespace refcomp
