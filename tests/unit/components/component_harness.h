// What the component tests share: a work block laid out as the host's, with guard values, the
// formats the host hands each component, a small owning pointer, and signal measurements.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "components/reference_components.h"
#include "lfx/effect_component.h"
#include "lfx/planar_block.h"
#include "platform/cpu_features.h"
#include "platform/platform.h"
#include "tests/support/float_format.h"
#include "tests/support/scoped_instruction_set.h"

namespace component_tests {

constexpr float kGuard = 1234.5f;
constexpr float kRate = 48000.0f;

// Owns one reference to a COM interface.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    void** out() {
        Reset();
        return reinterpret_cast<void**>(&p_);
    }
    void Reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

using test_support::FloatFormat;
using test_support::ScopedInstructionSet;

// The formats the host hands component n at lock time for a stereo stream with this output
// layout (stereo when not given).
struct FormatPair {
    UNCOMPRESSEDAUDIOFORMAT input;
    UNCOMPRESSEDAUDIOFORMAT output;
};
FormatPair HostFormats(int n, float rate = kRate);

// A created component with both of its interfaces.
struct Component {
    Ref<ComponentProcessor> processor;
    Ref<IUnknown> control;
};
// Creates component n through CreateReferenceComponent and, when `formats` is given, sets them.
Component MakeComponent(int n, const FormatPair* formats = nullptr);
// Component n with the host's formats at `rate`.
Component MakeConfigured(int n, float rate = kRate);

// Nine slot buffers of exactly kMaxBlockFrames floats, each its own allocation so the address
// sanitizer sees any write past its end, filled with kGuard; pointers set as the host sets them.
class TestBlock {
public:
    TestBlock();
    PlanarBlock block;
    float* Channel(std::uint32_t position) { return block.channels[position]; }
    // Every sample of every slot back to kGuard.
    void FillGuard();

private:
    std::vector<float> buffers_[kSlotCount];
};

// Per speaker position; an empty vector is a channel that is not present.
using Channels = std::array<std::vector<float>, kSpeakerPositionCount>;

// Runs `input` (every present channel of the same length) through `processor` in blocks of
// `blockFrames` with presentMask `mask`, and collects the channels of the output mask the
// component leaves. *outputMask, when given, receives that mask (that of the last block).
Channels RunStream(ComponentProcessor* processor, std::uint32_t mask, const Channels& input,
                   std::uint32_t blockFrames = 480, std::uint32_t* outputMask = nullptr);

// Signals.
std::vector<float> Sine(float frequency, float amplitude, std::size_t frames, float rate = kRate);
std::vector<float> Noise(float amplitude, std::size_t frames, std::uint32_t seed);
std::vector<float> Impulse(std::size_t at, float value, std::size_t frames);
// Channels with `signal` on each position of `mask`.
Channels OnEvery(std::uint32_t mask, const std::vector<float>& signal);

// Measurements.
double Energy(const std::vector<float>& x, std::size_t from = 0, std::size_t count = SIZE_MAX);
// Amplitude of the component at `frequency`, by correlation over [from, from + count).
double SineAmplitude(const std::vector<float>& x, float frequency, std::size_t from,
                     std::size_t count, float rate = kRate);
double Decibels(double ratio);
float PeakOf(const std::vector<float>& x);
// The index of the largest magnitude.
std::size_t PeakIndex(const std::vector<float>& x);

}  // namespace component_tests
