// The components' fast kernels against their plain references: each instruction set this machine
// runs, forced in turn, must give exactly the bits of the plain loop on odd frame counts, every
// channel layout a component meets and special values, with denormals kept and flushed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "component_harness.h"
#include "components/biquad_cascade.h"
#include "components/stereo_mix.h"
#include "components/symmetric_fir.h"
#include "platform/cpu_features.h"
#include "platform/fpu.h"

namespace component_tests {
namespace {

using refcomp::BiquadCoefficients;
using refcomp::BiquadState;
using refcomp::CascadeChannel;

// Odd counts leave every possible tail after the vector groups; 0 and the maximum are the ends.
constexpr std::uint32_t kFrameCounts[] = {0, 1, 3, 5, 7, 9, 15, 17, 31, 33, 47, 63, 65, 333, 479, 1023, 1024};

// Which special values a test signal carries beside its noise.
enum class Specials {
    kNone,
    kFinite,      // denormals of both signs, -0, values near the float limits
    kNaN,         // quiet NaNs with denormals and -0
    kInfinities,  // both infinities with the finite specials
    kMixed,       // all of them
};
constexpr Specials kAllSpecials[] = {Specials::kNone, Specials::kFinite, Specials::kNaN, Specials::kInfinities,
                                     Specials::kMixed};

const char* SpecialsName(Specials s) {
    const char* const kNames[] = {"no specials", "finite specials", "NaN", "infinities", "mixed specials"};
    return kNames[static_cast<int>(s)];
}

// Noise with special values spread through it, some close together so one frame's window holds
// several.
std::vector<float> SpecialNoise(std::size_t frames, std::uint32_t seed, Specials specials) {
    std::vector<float> x = Noise(0.8f, frames, seed);
    const float finite[] = {std::numeric_limits<float>::denorm_min(), -3.0f * std::numeric_limits<float>::denorm_min(),
                            std::bit_cast<float>(0x007FFFFFu), -0.0f, 3.0e38f, -1.0e-38f};
    const float nan[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(), -0.0f};
    const float infinities[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                3.0e38f, -0.0f, std::numeric_limits<float>::denorm_min()};
    std::vector<float> pool;
    if (specials == Specials::kFinite || specials == Specials::kMixed) pool.insert(pool.end(), std::begin(finite), std::end(finite));
    if (specials == Specials::kNaN || specials == Specials::kMixed) pool.insert(pool.end(), std::begin(nan), std::end(nan));
    if (specials == Specials::kInfinities || specials == Specials::kMixed)
        pool.insert(pool.end(), std::begin(infinities), std::end(infinities));
    if (pool.empty()) return x;
    std::mt19937 generator(seed * 7919u + 1u);
    for (std::size_t i = 0; i < frames / 61 + 1; ++i) x[generator() % frames] = pool[generator() % pool.size()];
    return x;
}

// Equality bit for bit. Where a quiet NaN of the input meets the NaN that an invalid operation
// makes (infinity minus infinity), which of the two comes out depends on the operand order the
// compiler picks for a commutative addition, in the plain loop as in the kernels, so with mixed
// specials any NaN matches any NaN; everything else is still compared bit for bit.
::testing::AssertionResult SameBits(const float* expected, const float* actual, std::size_t count,
                                    Specials specials = Specials::kNone) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto e = std::bit_cast<std::uint32_t>(expected[i]);
        const auto a = std::bit_cast<std::uint32_t>(actual[i]);
        if (e == a) continue;
        if (specials == Specials::kMixed && std::isnan(expected[i]) && std::isnan(actual[i])) continue;
        return ::testing::AssertionFailure() << "sample " << i << ": plain " << expected[i] << " (0x" << std::hex << e
                                             << "), fast " << actual[i] << " (0x" << a << ")";
    }
    return ::testing::AssertionSuccess();
}

struct PathCase {
    InstructionSet set;
    bool flushToZero;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << InstructionSetName(c.set) << (c.flushToZero ? ", flush to zero" : ", denormals kept");
}

// Each case runs in the MXCSR mode it names: the chain flushes denormals, a component's own
// tests need not.
class KernelPathTest : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        if (static_cast<std::uint32_t>(GetParam().set) > static_cast<std::uint32_t>(SupportedInstructionSet()))
            GTEST_SKIP() << InstructionSetName(GetParam().set) << " is not supported on this machine";
        if (GetParam().flushToZero) flush_.emplace();
    }
    void TearDown() override { flush_.reset(); }

private:
    std::optional<ScopedFlushToZero> flush_;
};

// The kernel of a set, called as the dispatch calls it (the AVX2 one with its scratch).
void RunFirKernel(InstructionSet set, const float* taps, std::uint32_t history, const float* window,
                  std::uint32_t frames, float* output) {
    static refcomp::FirShiftedWindows shifted;
    if (set == InstructionSet::kAvx2) {
        refcomp::RunSymmetricFirAvx2(taps, history, window, frames, output, &shifted);
    } else {
        refcomp::RunSymmetricFirSse2(taps, history, window, frames, output);
    }
}

// Checks that the FIR kernel gives the plain loop's bits for every filter length and frame count.
TEST_P(KernelPathTest, SymmetricFirMatchesThePlainLoop) {
    const PathCase c = GetParam();
    for (std::uint32_t taps : {1u, 3u, 5u, 9u, 241u, 481u, 1023u}) {
        const std::uint32_t history = taps - 1;
        std::vector<float> filter = SpecialNoise(taps, taps, Specials::kNone);
        // A denormal and a -0 tap as well.
        if (taps > 3) {
            filter[1] = std::numeric_limits<float>::denorm_min();
            filter[2] = -0.0f;
        }
        for (Specials specials : kAllSpecials) {
            const std::vector<float> noise = SpecialNoise(history + kMaxBlockFrames + 11, taps + 11, specials);
            // Windows that start on a 32-byte boundary (the AVX2 filter reads those in place) and
            // one and three floats after one.
            const auto address = reinterpret_cast<std::uintptr_t>(noise.data());
            const std::uint32_t aligned = static_cast<std::uint32_t>((32 - address % 32) % 32 / sizeof(float));
            for (std::uint32_t offset : {aligned, aligned + 1, aligned + 3}) {
                const float* window = noise.data() + offset;
                for (std::uint32_t frames : kFrameCounts) {
                    // One float past the frames shows a write beyond them.
                    std::vector<float> plain(frames + 1, kGuard), fast(frames + 1, kGuard);
                    refcomp::RunSymmetricFirPlain(filter.data(), history, window, frames, plain.data());
                    RunFirKernel(c.set, filter.data(), history, window, frames, fast.data());
                    ASSERT_TRUE(SameBits(plain.data(), fast.data(), frames + 1, specials))
                        << taps << " taps, " << frames << " frames, offset " << offset << ", "
                        << SpecialsName(specials);
                }
            }
        }
    }
}

using CascadeKernel = void (*)(const BiquadCoefficients&, const BiquadCoefficients&, const CascadeChannel*,
                               std::uint32_t, std::uint32_t);
CascadeKernel CascadeKernelOf(InstructionSet set) {
    const CascadeKernel kernels[] = {refcomp::RunBiquadCascadePlain, refcomp::RunBiquadCascadeSse2,
                                     refcomp::RunBiquadCascadeAvx2};
    return kernels[static_cast<std::uint32_t>(set)];
}

// Checks that the biquad cascade gives the plain loop's samples and states for 1 to 9 channels,
// over consecutive blocks of odd lengths, so the states carried between blocks agree too.
TEST_P(KernelPathTest, BiquadCascadeMatchesThePlainLoop) {
    const PathCase c = GetParam();
    const BiquadCoefficients bass = refcomp::LowShelf(48000.0, 100.0, 4.0);
    const BiquadCoefficients treble = refcomp::HighShelf(48000.0, 8000.0, 2.0);
    for (Specials specials : kAllSpecials) {
        for (std::uint32_t count = 1; count <= kSlotCount; ++count) {
            std::vector<std::vector<float>> plain(count), fast(count);
            std::vector<BiquadState> plainStates(2 * count), fastStates(2 * count);
            for (std::uint32_t frames : kFrameCounts) {
                std::vector<CascadeChannel> plainChannels, fastChannels;
                for (std::uint32_t k = 0; k < count; ++k) {
                    plain[k] = SpecialNoise(frames + 1, 100 * count + k + frames, specials);
                    plain[k][frames] = kGuard;
                    fast[k] = plain[k];
                    plainChannels.push_back({plain[k].data(), &plainStates[2 * k], &plainStates[2 * k + 1]});
                    fastChannels.push_back({fast[k].data(), &fastStates[2 * k], &fastStates[2 * k + 1]});
                }
                refcomp::RunBiquadCascadePlain(bass, treble, plainChannels.data(), count, frames);
                CascadeKernelOf(c.set)(bass, treble, fastChannels.data(), count, frames);
                for (std::uint32_t k = 0; k < count; ++k) {
                    ASSERT_TRUE(SameBits(plain[k].data(), fast[k].data(), frames + 1, specials))
                        << count << " channels, channel " << k << ", " << frames << " frames, " << SpecialsName(specials);
                }
                if (specials != Specials::kMixed) {
                    ASSERT_EQ(0, std::memcmp(plainStates.data(), fastStates.data(),
                                             plainStates.size() * sizeof(BiquadState)))
                        << count << " channels, " << frames << " frames, " << SpecialsName(specials);
                }
            }
        }
    }
}

using MixKernel = void (*)(const refcomp::MixInput*, std::uint32_t, std::uint32_t, float*, float*);
MixKernel MixKernelOf(InstructionSet set) {
    const MixKernel kernels[] = {refcomp::MixToStereoPlain, refcomp::MixToStereoSse2, refcomp::MixToStereoAvx2};
    return kernels[static_cast<std::uint32_t>(set)];
}

// Checks that the stereo mix gives the plain loop's bits for 1 to 9 inputs, with the two sides
// written over the first two inputs, as the fold-down does.
TEST_P(KernelPathTest, StereoMixMatchesThePlainLoop) {
    const PathCase c = GetParam();
    const float gains[] = {1.0f, 0.0f, 0.70710677f, 0.5f, -0.0f, 0.25f, 0.70710677f, 0.0f, 0.5f};
    for (Specials specials : kAllSpecials) {
        for (std::uint32_t count = 2; count <= kSlotCount; ++count) {
            for (std::uint32_t frames : kFrameCounts) {
                std::vector<std::vector<float>> plain(count), fast(count);
                std::vector<refcomp::MixInput> plainInputs, fastInputs;
                for (std::uint32_t k = 0; k < count; ++k) {
                    plain[k] = SpecialNoise(frames + 1, 50 * count + k + frames, specials);
                    plain[k][frames] = kGuard;
                    fast[k] = plain[k];
                    const float left = gains[k] * (k % 2 == 0 ? 0.6f : 0.0f);
                    const float right = gains[(k + 3) % kSlotCount] * 0.6f;
                    plainInputs.push_back({plain[k].data(), left, right});
                    fastInputs.push_back({fast[k].data(), left, right});
                }
                refcomp::MixToStereoPlain(plainInputs.data(), count, frames, plain[0].data(), plain[1].data());
                MixKernelOf(c.set)(fastInputs.data(), count, frames, fast[0].data(), fast[1].data());
                for (std::uint32_t k = 0; k < 2; ++k) {
                    ASSERT_TRUE(SameBits(plain[k].data(), fast[k].data(), frames + 1, specials))
                        << count << " inputs, side " << k << ", " << frames << " frames, " << SpecialsName(specials);
                }
            }
        }
    }
}

// A component's output stream under one instruction set, for every layout it meets.
std::vector<float> ComponentOutput(int n, std::uint32_t mask, Specials specials, InstructionSet set) {
    ScopedInstructionSet forced(set);
    EXPECT_TRUE(forced.forced());
    Component component = MakeConfigured(n);
    Channels input;
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p)
        if ((mask & (1u << p)) != 0) input[p] = SpecialNoise(1500, 31 * p + mask, specials);
    std::vector<float> all;
    // Odd block lengths, so the kernels' tails run in the middle of the stream.
    for (std::uint32_t block : {333u, 17u, 1024u}) {
        const Channels out = RunStream(component.processor.get(), mask, input, block);
        for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
    }
    return all;
}

// Checks that the limiter's block steps give the plain loop's bits over a stream long enough to
// wrap its delay rings several times, loud enough to be limited most of the time, at rates whose
// look-ahead ranges from a few frames to nearly the ring, in blocks of odd lengths.
TEST_P(KernelPathTest, PeakLimiterMatchesThePlainLoop) {
    const PathCase c = GetParam();
    const auto output = [](float rate, Specials specials, InstructionSet set) {
        ScopedInstructionSet forced(set);
        EXPECT_TRUE(forced.forced());
        Component limiter = MakeConfigured(6, rate);
        Channels input;
        for (std::uint32_t p : {0u, 1u, 2u, 9u, 10u}) input[p] = SpecialNoise(9000, 7 * p + 1, specials);
        for (float& x : input[0]) x *= 3.0f;  // far over the ceiling
        std::vector<float> all;
        for (std::uint32_t block : {1u, 7u, 333u, 1024u}) {
            const Channels out = RunStream(limiter.processor.get(), 0x607, input, block);
            for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
        }
        return all;
    };
    for (float rate : {8000.0f, 48000.0f, 384000.0f}) {
        for (Specials specials : kAllSpecials) {
            const std::vector<float> plain = output(rate, specials, InstructionSet::kPlain);
            const std::vector<float> fast = output(rate, specials, c.set);
            ASSERT_EQ(plain.size(), fast.size());
            ASSERT_TRUE(SameBits(plain.data(), fast.data(), plain.size(), specials))
                << rate << " frames per second, " << SpecialsName(specials);
        }
    }
}

// Checks that the components using the kernels (2, the loudness stage, 3, the dialog equaliser,
// the two downmixers 4 and 5, and 6, the limiter) give the plain path's bits on every layout they meet: the five stream layouts, the
// upmixer's five and seven channels, and all nine slots. The kernel tests above take each kind of
// special value on its own; here they come all together.
TEST_P(KernelPathTest, ComponentsMatchThePlainPath) {
    const PathCase c = GetParam();
    for (int n : {2, 3, 4, 5, 6}) {
        for (std::uint32_t mask : {0x3u, 0x33u, 0x107u, 0x37u, 0x3Fu, 0x637u, 0x63Fu, 0x73Fu}) {
            for (Specials specials : {Specials::kNone, Specials::kMixed}) {
                const std::vector<float> plain = ComponentOutput(n, mask, specials, InstructionSet::kPlain);
                const std::vector<float> fast = ComponentOutput(n, mask, specials, c.set);
                ASSERT_EQ(plain.size(), fast.size());
                ASSERT_TRUE(SameBits(plain.data(), fast.data(), plain.size(), specials))
                    << "component " << n << ", mask " << mask << ", " << SpecialsName(specials);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InstructionSets, KernelPathTest,
                         ::testing::Values(PathCase{InstructionSet::kSse2, false}, PathCase{InstructionSet::kSse2, true},
                                           PathCase{InstructionSet::kAvx2, false},
                                           PathCase{InstructionSet::kAvx2, true}));

// Checks that the dispatch names its sets, refuses nothing the machine runs and returns to the
// supported set when asked.
TEST(KernelDispatch, ForcesEverySupportedSet) {
    const ScopedInstructionSet restore;
    const InstructionSet supported = SupportedInstructionSet();
    EXPECT_NE(InstructionSet::kPlain, supported);
    for (std::uint32_t s = 0; s < kInstructionSetCount; ++s) {
        const auto set = static_cast<InstructionSet>(s);
        const bool runs = s <= static_cast<std::uint32_t>(supported);
        EXPECT_EQ(runs, ForceInstructionSet(set)) << InstructionSetName(set);
        if (runs) {
            EXPECT_EQ(set, ActiveInstructionSet());
        }
    }
    EXPECT_STREQ("plain", InstructionSetName(InstructionSet::kPlain));
    EXPECT_STREQ("sse2", InstructionSetName(InstructionSet::kSse2));
    EXPECT_STREQ("avx2", InstructionSetName(InstructionSet::kAvx2));
    ASSERT_TRUE(ForceInstructionSet(supported));
    EXPECT_STREQ(InstructionSetName(supported), ActiveInstructionSetName());
}

// Checks that the guard of the tests that force sets puts the set back when an assertion fails
// inside its scope, which returns from the middle of the test.
TEST(KernelDispatch, GuardRestoresTheSetAfterAFailedAssertion) {
    const InstructionSet before = ActiveInstructionSet();
    ASSERT_NE(InstructionSet::kPlain, before);
    EXPECT_FATAL_FAILURE(
        {
            const ScopedInstructionSet restore;
            ASSERT_TRUE(ForceInstructionSet(InstructionSet::kPlain));
            FAIL() << "failed with the plain set forced";
        },
        "failed with the plain set forced");
    EXPECT_EQ(before, ActiveInstructionSet());
}

}  // namespace
}  // namespace component_tests
