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

// Two channels with their states, lane 0 the first channel.
struct ChannelPair {
    float* a;
    float* b;
    StatePair first;
    StatePair second;
};

ChannelPair LoadPair(const CascadeChannel* channels) {
    const CascadeChannel& x = channels[0];
    const CascadeChannel& y = channels[1];
    return {x.samples, y.samples, LoadStates(*x.first, *y.first), LoadStates(*x.second, *y.second)};
}

void StorePair(const ChannelPair& pair, const CascadeChannel* channels) {
    StoreStates(pair.first, channels[0].first, channels[1].first);
    StoreStates(pair.second, channels[0].second, channels[1].second);
}

// Frame i of both channels through both sections, with the float rounding in between.
inline void RunFrame(const SectionCoefficients& first, const SectionCoefficients& second, ChannelPair& pair,
                     std::uint32_t i) {
    const Double2 lifted = RoundToFloat(RunSection(first, pair.first, LoadFloatPair(pair.a + i, pair.b + i)));
    StoreFloatPair(pair.a + i, pair.b + i, RunSection(second, pair.second, lifted));
}

// Channels 0 to 3: two pairs in flight fill each other's feedback latency. They are named
// variables, not an array, so the compiler keeps the states in registers.
void RunTwoPairs(const SectionCoefficients& first, const SectionCoefficients& second,
                 const CascadeChannel* channels, std::uint32_t frames) {
    ChannelPair pair0 = LoadPair(channels);
    ChannelPair pair1 = LoadPair(channels + 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        RunFrame(first, second, pair0, i);
        RunFrame(first, second, pair1, i);
    }
    StorePair(pair0, channels);
    StorePair(pair1, channels + 2);
}

// Channels 0 and 1.
void RunOnePair(const SectionCoefficients& first, const SectionCoefficients& second,
                const CascadeChannel* channels, std::uint32_t frames) {
    ChannelPair pair = LoadPair(channels);
    for (std::uint32_t i = 0; i < frames; ++i) RunFrame(first, second, pair, i);
    StorePair(pair, channels);
}

}  // namespace

void RunBiquadCascadeSse2(const BiquadCoefficients& first, const BiquadCoefficients& second,
                          const CascadeChannel* channels, std::uint32_t count, std::uint32_t frames) {
    const SectionCoefficients firstVector(first);
    const SectionCoefficients secondVector(second);
    std::uint32_t c = 0;
    for (; c + 4 <= count; c += 4) RunTwoPairs(firstVector, secondVector, channels + c, frames);
    for (; c + 2 <= count; c += 2) RunOnePair(firstVector, secondVector, channels + c, frames);
    if (c < count) RunBiquadCascadePlain(first, second, channels + c, 1, frames);
}

}  // namespace refcomp
