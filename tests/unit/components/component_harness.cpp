/*
 * Drives one audio component at a time: creates it with formats picked by its number, feeds it
 * channel data through a guarded block and measures what comes back. A test typically builds a
 * signal, spreads it over a mask, passes it to RunStream and applies the measurements to the
 * returned vectors. Bit p of a mask stands for speaker position p, and Channels is indexed by the
 * same p. Processing is in place, so one block carries both input and output.
 */
#include "component_harness.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace component_tests {

FormatPair HostFormats(int n, float rate) {
    switch (n) {
        // 55 is 0x37, positions 0, 1, 2, 4 and 5, which component 1 leaves from a stereo block; 63
        // is 0x3F, positions 0 to 5.
        case 1: return {FloatFormat(3, rate), FloatFormat(55, rate)};
        case 3: return {FloatFormat(63, rate), FloatFormat(63, rate)};
        case 4:
        case 5: return {FloatFormat(63, rate), FloatFormat(3, rate)};
        default: return {FloatFormat(3, rate), FloatFormat(3, rate)};
    }
}

Component MakeComponent(int n, const FormatPair* formats) {
    Component c;
    // Returning here keeps the calls below from going through a processor that was not created.
    if (FAILED(CreateReferenceComponent(ComponentClassId(n), IID_ComponentProcessor, c.processor.out())))
        return c;
    c.processor->QueryInterface(ComponentControlId(n), c.control.out());
    if (formats != nullptr) c.processor->SetFormats(&formats->input, &formats->output);
    return c;
}

Component MakeConfigured(int n, float rate) {
    const FormatPair formats = HostFormats(n, rate);
    return MakeComponent(n, &formats);
}

TestBlock::TestBlock() {
    block = {};
    for (std::uint32_t s = 0; s < kSlotCount; ++s) {
        buffers_[s].assign(kMaxBlockFrames, kGuard);
        block.channels[SpeakerSlotPositions[s]] = buffers_[s].data();
    }
}

void TestBlock::FillGuard() {
    for (auto& b : buffers_) std::fill(b.begin(), b.end(), kGuard);
}

Channels RunStream(ComponentProcessor* processor, std::uint32_t mask, const Channels& input,
                   std::uint32_t blockFrames, std::uint32_t* outputMask) {
    std::size_t frames = 0;
    for (const auto& c : input) frames = std::max(frames, c.size());
    TestBlock t;
    Channels output;
    std::uint32_t lastMask = mask;
    // blockFrames must be at least 1, or the offset never advances, and at most kMaxBlockFrames,
    // the size of each slot buffer. The last block takes the rest: 1500 frames in blocks of 333
    // give four full blocks and one of 168.
    for (std::size_t offset = 0; offset < frames; offset += blockFrames) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, frames - offset));
        t.block.presentMask = mask;
        t.block.sampleRate = 48000;
        t.block.frameCount = n;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            if ((mask & (1u << p)) != 0) std::copy_n(input[p].begin() + offset, n, t.Channel(p));
        processor->Process(&t.block, &t.block);
        lastMask = t.block.presentMask;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            if ((lastMask & (1u << p)) != 0) output[p].insert(output[p].end(), t.Channel(p), t.Channel(p) + n);
    }
    if (outputMask != nullptr) *outputMask = lastMask;
    return output;
}

std::vector<float> Sine(float frequency, float amplitude, std::size_t frames, float rate) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return x;
}

std::vector<float> Noise(float amplitude, std::size_t frames, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> x(frames);
    for (auto& v : x) v = uniform(generator);
    return x;
}

std::vector<float> Impulse(std::size_t at, float value, std::size_t frames) {
    std::vector<float> x(frames, 0.0f);
    x[at] = value;
    return x;
}

Channels OnEvery(std::uint32_t mask, const std::vector<float>& signal) {
    Channels c;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        if ((mask & (1u << p)) != 0) c[p] = signal;
    return c;
}

double Energy(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double sum = 0.0;
    // SIZE_MAX is tested on its own because from + count would wrap: with from = 1 it gives 0 and
    // nothing would be summed.
    const std::size_t end = count == SIZE_MAX ? x.size() : std::min(x.size(), from + count);
    for (std::size_t i = from; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
    return sum;
}

double SineAmplitude(const std::vector<float>& x, float frequency, std::size_t from,
                     std::size_t count, float rate) {
    double s = 0.0;
    double c = 0.0;
    for (std::size_t i = from; i < from + count; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / rate;
        s += x[i] * std::sin(phase);
        c += x[i] * std::cos(phase);
    }
    // Over whole periods a sine of amplitude A gives a root of A * count / 2 whatever its phase,
    // so 2 / count restores A. At 48000 Hz, 24000 frames hold 50 periods of 100 Hz.
    return 2.0 * std::sqrt(s * s + c * c) / count;
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

float PeakOf(const std::vector<float>& x) {
    float peak = 0.0f;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    return peak;
}

std::size_t PeakIndex(const std::vector<float>& x) {
    std::size_t best = 0;
    // The strict comparison keeps the first of equal peaks; an empty vector gives 0.
    for (std::size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}

}  // namespace component_tests
