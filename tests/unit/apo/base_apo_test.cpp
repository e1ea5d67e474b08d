#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include "apo/connections_overlap.h"
#include "apo_test_support.h"
#include "lfx/format_rules.h"
#include "tests/support/skipped_in_this_build.h"

namespace {

using apo_test::FakeMediaType;
using apo_test::FloatFormat;
using apo_test::Pcm16Format;
using apo_test::Registration;
using apo_test::TestApo;
using apo_test::TypeRef;

constexpr HRESULT kQueryError = static_cast<HRESULT>(0x80041234u);
constexpr UINT32 kHost = APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH;

// Three inputs and three outputs, by default one of each: float stereo at 48000, 480 frames, in
// separate buffers. Buffers are addresses only; the validation never touches them.
struct LockRig {
    TypeRef types[6];
    FakeMediaType failing;
    APO_CONNECTION_DESCRIPTOR inputs[3] = {};
    APO_CONNECTION_DESCRIPTOR outputs[3] = {};
    APO_CONNECTION_DESCRIPTOR* in[3] = {&inputs[0], &inputs[1], &inputs[2]};
    APO_CONNECTION_DESCRIPTOR* out[3] = {&outputs[0], &outputs[1], &outputs[2]};
    APO_CONNECTION_DESCRIPTOR** inArray = in;
    APO_CONNECTION_DESCRIPTOR** outArray = out;
    UINT32 numIn = 1;
    UINT32 numOut = 1;

    LockRig() {
        failing.queryResult = kQueryError;
        for (int i = 0; i < 3; ++i) {
            Describe(&inputs[i], i, FloatFormat(2, 48000.0f), 0x100000 + 0x10000u * i);
            Describe(&outputs[i], 3 + i, FloatFormat(2, 48000.0f), 0x200000 + 0x10000u * i);
        }
    }
    void Describe(APO_CONNECTION_DESCRIPTOR* d, int slot, const UNCOMPRESSEDAUDIOFORMAT& format, UINT_PTR buffer) {
        types[slot] = TypeRef(format);
        d->Type = APO_CONNECTION_BUFFER_TYPE_ALLOCATED;
        d->pBuffer = buffer;
        d->u32MaxFrameCount = 480;
        d->pFormat = types[slot].get();
        d->u32Signature = APO_CONNECTION_DESCRIPTOR_SIGNATURE;
    }
    void SetInput(int i, const UNCOMPRESSEDAUDIOFORMAT& format) { Describe(&inputs[i], i, format, inputs[i].pBuffer); }
    void SetOutput(int i, const UNCOMPRESSEDAUDIOFORMAT& format) {
        Describe(&outputs[i], 3 + i, format, outputs[i].pBuffer);
    }
    HRESULT Lock(CBaseApo& apo) { return apo.LockForProcess(numIn, inArray, numOut, outArray); }
    bool Overlap() { return ConnectionsOverlap(numIn, inArray, numOut, outArray); }
};

struct LockCase {
    const char* name;
    UINT32 flags;
    UINT32 minIn, maxIn, minOut, maxOut;
    std::function<void(LockRig&, TestApo&)> setup;
    HRESULT expected;
    bool lockedAfter;
};

// Checks that the lock validation answers each fault with its code, and that where two faults meet
// the one tested earlier wins, in the order: locked, missing pointers, connection counts, first
// format, cross check, descriptors, frame counts, overlap, ValidateConnections.
TEST(BaseApoLock, AnswersFaultsInTheirOrder) {
    const auto at44100 = [](LockRig& r, TestApo&) { r.SetOutput(0, FloatFormat(2, 44100.0f)); };
    const LockCase cases[] = {
        {"valid pair", kHost, 1, 1, 1, 1, [](LockRig&, TestApo&) {}, S_OK, true},
        {"already locked, input array missing", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo& a) {
             ASSERT_EQ(S_OK, r.Lock(a));
             r.inArray = nullptr;
         },
         APOERR_APO_LOCKED, true},
        {"input array missing, two inputs", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.inArray = nullptr;
             r.numIn = 2;
         },
         E_POINTER, false},
        {"first output missing", kHost, 1, 1, 1, 1, [](LockRig& r, TestApo&) { r.out[0] = nullptr; }, E_POINTER,
         false},
        {"two inputs, first without format", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.inputs[0].pFormat = nullptr;
         },
         APOERR_NUM_CONNECTIONS_INVALID, false},
        {"no input", kHost, 1, 1, 1, 1, [](LockRig& r, TestApo&) { r.numIn = 0; }, APOERR_NUM_CONNECTIONS_INVALID,
         false},
        {"no output", kHost, 1, 1, 1, 1, [](LockRig& r, TestApo&) { r.numOut = 0; }, APOERR_NUM_CONNECTIONS_INVALID,
         false},
        {"two outputs", kHost, 1, 1, 1, 1, [](LockRig& r, TestApo&) { r.numOut = 2; },
         APOERR_NUM_CONNECTIONS_INVALID, false},
        {"two inputs, the second missing, one allowed", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.in[1] = nullptr;
         },
         APOERR_NUM_CONNECTIONS_INVALID, false},
        {"second input missing, two allowed", kHost, 1, 2, 1, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.in[1] = nullptr;
         },
         E_POINTER, false},
        {"second output missing, two allowed", kHost, 1, 1, 1, 2,
         [](LockRig& r, TestApo&) {
             r.numOut = 2;
             r.out[1] = nullptr;
         },
         E_POINTER, false},
        {"first input without format, output at 44100", kHost, 1, 1, 1, 1,
         [&](LockRig& r, TestApo& a) {
             at44100(r, a);
             r.inputs[0].pFormat = nullptr;
         },
         E_POINTER, false},
        {"first input's format query fails, output at 44100", kHost, 1, 1, 1, 1,
         [&](LockRig& r, TestApo& a) {
             at44100(r, a);
             r.inputs[0].pFormat = &r.failing;
         },
         kQueryError, false},
        {"only output, its format query fails", kHost, 0, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 0;
             r.outputs[0].pFormat = &r.failing;
         },
         kQueryError, false},
        {"output at 44100, input signature wrong", kHost, 1, 1, 1, 1,
         [&](LockRig& r, TestApo& a) {
             at44100(r, a);
             r.inputs[0].u32Signature = 0;
         },
         APOERR_FORMAT_NOT_SUPPORTED, false},
        {"output 16-bit PCM", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) { r.SetOutput(0, Pcm16Format(2, 48000.0f)); }, APOERR_FORMAT_NOT_SUPPORTED,
         false},
        {"output's format query fails", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) { r.outputs[0].pFormat = &r.failing; }, APOERR_FORMAT_NOT_SUPPORTED, false},
        {"input signature wrong, input frame count too large", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.inputs[0].u32Signature = APO_CONNECTION_PROPERTY_SIGNATURE;
             r.inputs[0].u32MaxFrameCount = 481;
         },
         E_INVALIDARG, false},
        {"output signature wrong", kHost, 1, 1, 1, 1, [](LockRig& r, TestApo&) { r.outputs[0].u32Signature = 1; },
         E_INVALIDARG, false},
        {"second input's signature wrong and no format", kHost, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.inputs[1].u32Signature = 0;
             r.inputs[1].pFormat = nullptr;
         },
         E_INVALIDARG, false},
        {"second input without format", kHost, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.inputs[1].pFormat = nullptr;
         },
         E_POINTER, false},
        {"second input's format query fails", kHost, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.inputs[1].pFormat = &r.failing;
         },
         kQueryError, false},
        {"second input at another rate", kHost, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.SetInput(1, FloatFormat(2, 44100.0f));
         },
         APOERR_INVALID_CONNECTION_FORMAT, false},
        {"second input 16-bit, bits must match", APO_FLAG_BITSPERSAMPLE_MUST_MATCH, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.SetInput(1, Pcm16Format(2, 48000.0f));
         },
         APOERR_INVALID_CONNECTION_FORMAT, false},
        {"second input six channels, samples must match", APO_FLAG_SAMPLESPERFRAME_MUST_MATCH, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.SetInput(1, FloatFormat(6, 48000.0f));
         },
         APOERR_INVALID_CONNECTION_FORMAT, false},
        {"second input differs everywhere, nothing must match", 0, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.SetInput(1, Pcm16Format(1, 44100.0f));
         },
         S_OK, true},
        {"second input with a NaN rate", kHost, 1, 2, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 2;
             r.numOut = 0;
             r.SetInput(1, FloatFormat(2, std::numeric_limits<float>::quiet_NaN()));
         },
         APOERR_INVALID_CONNECTION_FORMAT, false},
        {"input frame count one above output's, shared buffer", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             r.inputs[0].u32MaxFrameCount = 481;
             r.outputs[0].pBuffer = r.inputs[0].pBuffer;
         },
         APOERR_INVALID_OUTPUT_MAXFRAMECOUNT, false},
        {"input frame count above output's, rate need not match", APO_FLAG_BITSPERSAMPLE_MUST_MATCH, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) { r.inputs[0].u32MaxFrameCount = 481; }, S_OK, true},
        {"output frame count above input's", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) { r.outputs[0].u32MaxFrameCount = 481; }, S_OK, true},
        {"shared buffer, ValidateConnections fails", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo& a) {
             r.outputs[0].pBuffer = r.inputs[0].pBuffer;
             a.validateResult = E_ACCESSDENIED;
         },
         APOERR_BUFFERS_OVERLAP, false},
        {"shared buffer, in place", kHost | APO_FLAG_INPLACE, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) { r.outputs[0].pBuffer = r.inputs[0].pBuffer; }, S_OK, true},
        {"ranges wrapping in 32 bits overlap", kHost, 1, 1, 1, 1,
         [](LockRig& r, TestApo&) {
             // 2^30 frames of 8 bytes: 2^33 bytes, which is 0 in 32-bit arithmetic.
             r.inputs[0].u32MaxFrameCount = 0x40000000u;
             r.outputs[0].u32MaxFrameCount = 0x40000000u;
             r.outputs[0].pBuffer = r.inputs[0].pBuffer + 0x1000;
         },
         APOERR_BUFFERS_OVERLAP, false},
        {"ValidateConnections fails", kHost, 1, 1, 1, 1, [](LockRig&, TestApo& a) { a.validateResult = E_ACCESSDENIED; },
         E_ACCESSDENIED, false},
        {"ValidateConnections answers S_FALSE", kHost, 1, 1, 1, 1,
         [](LockRig&, TestApo& a) { a.validateResult = S_FALSE; }, S_FALSE, true},
        {"no connections at all", kHost, 0, 1, 0, 1,
         [](LockRig& r, TestApo&) {
             r.numIn = 0;
             r.numOut = 0;
             r.inArray = nullptr;
             r.outArray = nullptr;
         },
         S_OK, true},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CRegApoProperties registration = Registration(c.flags, c.minIn, c.maxIn, c.minOut, c.maxOut);
        TestApo apo(&registration);
        LockRig rig;
        c.setup(rig, apo);
        EXPECT_EQ(c.expected, rig.Lock(apo));
        EXPECT_EQ(c.lockedAfter, apo.IsLocked());
    }
}

// Checks that a second lock is refused while locked, and that unlocking answers S_OK once and then
// APOERR_ALREADY_UNLOCKED; after an unlock the object locks again with other formats.
TEST(BaseApoLock, FollowsTheLockedStateMachine) {
    TestApo apo(&LfxApoRegistration);
    LockRig rig;
    EXPECT_EQ(APOERR_ALREADY_UNLOCKED, apo.UnlockForProcess());
    ASSERT_EQ(S_OK, rig.Lock(apo));
    EXPECT_EQ(APOERR_APO_LOCKED, rig.Lock(apo));
    EXPECT_TRUE(apo.IsLocked());
    EXPECT_EQ(S_OK, apo.UnlockForProcess());
    EXPECT_EQ(APOERR_ALREADY_UNLOCKED, apo.UnlockForProcess());
    rig.SetInput(0, FloatFormat(6, 44100.0f, 0x3F));
    rig.SetOutput(0, FloatFormat(2, 44100.0f));
    EXPECT_EQ(S_OK, rig.Lock(apo));
    EXPECT_EQ(2, apo.validateCalls);
}

// Checks that the must-match values of the first connection are cached as the flags say, that they
// stay after a later step fails, and that values whose flag is clear are never written.
TEST(BaseApoLock, CachesMustMatchValuesOfTheFirstConnection) {
    const CRegApoProperties all =
        Registration(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH | kHost, 1, 1, 1, 1);
    TestApo apo(&all);
    LockRig rig;
    rig.SetInput(0, FloatFormat(6, 44100.0f, 0x3F));
    rig.SetOutput(0, FloatFormat(2, 48000.0f));
    EXPECT_EQ(APOERR_FORMAT_NOT_SUPPORTED, rig.Lock(apo));
    EXPECT_EQ(6u, apo.CachedSamplesPerFrame());
    EXPECT_EQ(4u, apo.CachedBytesPerSampleContainer());
    EXPECT_EQ(32u, apo.CachedValidBitsPerSample());
    EXPECT_EQ(44100.0f, apo.CachedFramesPerSecond());

    const CRegApoProperties none = Registration(0, 1, 1, 1, 1);
    TestApo plain(&none);
    LockRig other;
    EXPECT_EQ(S_OK, other.Lock(plain));
    EXPECT_EQ(0u, plain.CachedSamplesPerFrame());
    EXPECT_EQ(0u, plain.CachedBytesPerSampleContainer());
    EXPECT_EQ(0u, plain.CachedValidBitsPerSample());
    EXPECT_EQ(0.0f, plain.CachedFramesPerSecond());

    // With no inputs the first output is the one cached.
    const CRegApoProperties outputsOnly = Registration(kHost, 0, 1, 1, 1);
    TestApo outputApo(&outputsOnly);
    LockRig outputRig;
    outputRig.numIn = 0;
    outputRig.SetOutput(0, FloatFormat(2, 44100.0f));
    EXPECT_EQ(S_OK, outputRig.Lock(outputApo));
    EXPECT_EQ(44100.0f, outputApo.CachedFramesPerSecond());
}

// An APO whose format queries record their arguments and answer with a scripted result and, for
// S_FALSE, a suggestion that the caller must release.
class RecordingApo : public TestApo {
public:
    using TestApo::TestApo;
    struct Call {
        bool output;
        IAudioMediaType* opposite;
        IAudioMediaType* requested;
    };
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                     IAudioMediaType** supported) override {
        return Answer(false, opposite, requested, supported);
    }
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                      IAudioMediaType** supported) override {
        return Answer(true, opposite, requested, supported);
    }
    HRESULT Answer(bool output, IAudioMediaType* opposite, IAudioMediaType* requested, IAudioMediaType** supported) {
        calls.push_back({output, opposite, requested});
        const HRESULT hr = calls.size() == answerFalseAt ? S_FALSE : S_OK;
        suggestion.AddRef();
        *supported = &suggestion;
        return hr;
    }
    std::vector<Call> calls;
    std::size_t answerFalseAt = 0;  // 1-based call that answers S_FALSE; 0 for none
    FakeMediaType suggestion;
};

// Checks that every input is checked against every output through the object's own format
// queries, output query first, inputs in the outer loop, and that each returned format is released.
TEST(BaseApoLock, CrossChecksEveryPairThroughTheObjectsOwnQueries) {
    const CRegApoProperties registration = Registration(kHost, 1, 2, 1, 2);
    RecordingApo apo(&registration);
    LockRig rig;
    rig.numIn = 2;
    rig.numOut = 2;
    ASSERT_EQ(S_OK, rig.Lock(apo));
    ASSERT_EQ(8u, apo.calls.size());
    std::size_t n = 0;
    for (int i = 0; i < 2; ++i) {
        for (int o = 0; o < 2; ++o) {
            IAudioMediaType* input = rig.inputs[i].pFormat;
            IAudioMediaType* output = rig.outputs[o].pFormat;
            EXPECT_TRUE(apo.calls[n].output);
            EXPECT_EQ(input, apo.calls[n].opposite);
            EXPECT_EQ(output, apo.calls[n].requested);
            ++n;
            EXPECT_FALSE(apo.calls[n].output);
            EXPECT_EQ(output, apo.calls[n].opposite);
            EXPECT_EQ(input, apo.calls[n].requested);
            ++n;
        }
    }
    EXPECT_EQ(1, apo.suggestion.refCount.load());

    // A suggestion is a refusal; it is released and the checks stop there.
    RecordingApo refusing(&registration);
    refusing.answerFalseAt = 2;
    EXPECT_EQ(APOERR_FORMAT_NOT_SUPPORTED, rig.Lock(refusing));
    EXPECT_EQ(2u, refusing.calls.size());
    EXPECT_EQ(1, refusing.suggestion.refCount.load());
    EXPECT_FALSE(refusing.IsLocked());
}

// Checks the host's lock cases: the rate pair is refused by the cross check, channel counts may
// differ, and the output must hold at least as many frames as the input.
TEST(BaseApoLock, HostRulesDecideTheCrossCheck) {
    class HostApo : public TestApo {
    public:
        HostApo() : TestApo(&LfxApoRegistration) {}
        HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                         IAudioMediaType** supported) override {
            return LfxIsInputFormatSupported(this, opposite, requested, supported);
        }
        HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                          IAudioMediaType** supported) override {
            return LfxIsOutputFormatSupported(this, opposite, requested, supported);
        }
    };
    struct Case {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT input, output;
        HRESULT expected;
    } const cases[] = {
        {"48000 in, 44100 out", FloatFormat(2, 48000.0f), FloatFormat(2, 44100.0f), APOERR_FORMAT_NOT_SUPPORTED},
        {"5.1 in, stereo out", FloatFormat(6, 48000.0f, 0x3F), FloatFormat(2, 48000.0f), S_OK},
        {"stereo in, quad out", FloatFormat(2, 44100.0f), FloatFormat(4, 44100.0f, 0x33), S_OK},
        {"quad in, 5.1 out", FloatFormat(4, 48000.0f, 0x33), FloatFormat(6, 48000.0f, 0x3F),
         APOERR_FORMAT_NOT_SUPPORTED},
        {"96000 on both sides", FloatFormat(2, 96000.0f), FloatFormat(2, 96000.0f), APOERR_FORMAT_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostApo apo;
        LockRig rig;
        rig.SetInput(0, c.input);
        rig.SetOutput(0, c.output);
        EXPECT_EQ(c.expected, rig.Lock(apo));
    }
}

// Checks that only one of two threads racing to lock succeeds and the other sees the lock.
TEST(BaseApoLock, ConcurrentLocksAdmitOne) {
    TestApo apo(&LfxApoRegistration);
    LockRig first, second;
    HRESULT a = E_FAIL, b = E_FAIL;
    std::thread t1([&] { a = first.Lock(apo); });
    std::thread t2([&] { b = second.Lock(apo); });
    t1.join();
    t2.join();
    EXPECT_TRUE((a == S_OK && b == APOERR_APO_LOCKED) || (a == APOERR_APO_LOCKED && b == S_OK));
    EXPECT_EQ(S_OK, apo.UnlockForProcess());
}

#ifndef _WIN32
// Checks that an object whose lock could not be created refuses to lock or unlock instead of
// entering a lock that does not exist.
TEST(BaseApoLock, RefusesWithoutItsStateLock) {
    portable::FailNextCriticalSectionInits(1);
    TestApo apo(&LfxApoRegistration);
    LockRig rig;
    EXPECT_EQ(E_OUTOFMEMORY, rig.Lock(apo));
    EXPECT_EQ(E_OUTOFMEMORY, apo.UnlockForProcess());
    EXPECT_FALSE(apo.IsLocked());
}
#else
SKIPPED_IN_THIS_BUILD(TEST, BaseApoLock, RefusesWithoutItsStateLock, NEEDS_STAND_INS)
#endif

// Checks the overlap test on byte ranges: touching ranges do not overlap, shared or nested ones
// do, a zero buffer never takes part, and lengths do not wrap in 32 bits.
TEST(ConnectionsOverlapTest, ComparesByteRanges) {
    // Stereo float at 480 frames: 3840 bytes per buffer.
    constexpr UINT_PTR kLength = 3840;
    constexpr UINT_PTR kBase = 0x100000;
    struct Case {
        const char* name;
        UINT_PTR input, output;
        UINT32 inputFrames, outputFrames;
        bool expected;
    } const cases[] = {
        {"shared buffer", kBase, kBase, 480, 480, true},
        {"output ends where input begins", kBase, kBase - kLength, 480, 480, false},
        {"input ends where output begins", kBase, kBase + kLength, 480, 480, false},
        {"output starts inside input", kBase, kBase + kLength - 1, 480, 480, true},
        {"input starts inside output", kBase + kLength - 1, kBase, 480, 480, true},
        {"output inside input", kBase, kBase + 8, 480, 2, true},
        {"input inside output", kBase + 8, kBase, 2, 480, true},
        {"input buffer 0", 0, 0x10, 480, 480, false},
        {"output buffer 0", 0x10, 0, 480, 480, false},
        {"length wraps in 32 bits", kBase, kBase + 0x1000, 0x40000000u, 0x40000000u, true},
        {"range end beyond the address space", ~UINT_PTR{0} - 16, ~UINT_PTR{0} - 8, 480, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockRig rig;
        rig.inputs[0].pBuffer = c.input;
        rig.outputs[0].pBuffer = c.output;
        rig.inputs[0].u32MaxFrameCount = c.inputFrames;
        rig.outputs[0].u32MaxFrameCount = c.outputFrames;
        EXPECT_EQ(c.expected, rig.Overlap());
    }
}

// Checks that a descriptor whose format cannot be read ends the overlap test with false, even when
// a later pair would overlap, and that every input is compared with every output.
TEST(ConnectionsOverlapTest, StopsAtAnUnreadableFormatAndScansAllPairs) {
    LockRig rig;
    rig.numIn = 2;
    rig.numOut = 2;
    rig.outputs[1].pBuffer = rig.inputs[1].pBuffer;
    EXPECT_TRUE(rig.Overlap());
    rig.outputs[0].pFormat = &rig.failing;
    EXPECT_FALSE(rig.Overlap());
    rig.outputs[0].pFormat = nullptr;
    EXPECT_FALSE(rig.Overlap());
}

// Checks that the registration properties come back as one task-memory block holding the record
// and its whole interface list.
TEST(BaseApoQueries, RegistrationPropertiesCopyTheWholeRecord) {
    TestApo apo(&LfxApoRegistration);
    EXPECT_EQ(E_POINTER, apo.GetRegistrationProperties(nullptr));
    APO_REG_PROPERTIES* props = nullptr;
    ASSERT_EQ(S_OK, apo.GetRegistrationProperties(&props));
    ASSERT_NE(nullptr, props);
    EXPECT_EQ(0, std::memcmp(props, &LfxApoRegistration, sizeof(APO_REG_PROPERTIES)));
    CoTaskMemFree(props);

    struct ThreeInterfaces {
        CRegApoProperties record;
        IID more[2];
    };
    static_assert(sizeof(ThreeInterfaces) == sizeof(APO_REG_PROPERTIES) + 2 * sizeof(IID));
    ThreeInterfaces three{Registration(kHost, 1, 1, 1, 1), {IID_IAudioMediaType, IID_IUnknown}};
    three.record.u32NumAPOInterfaces = 3;
    TestApo wide(&three.record);
    ASSERT_EQ(S_OK, wide.GetRegistrationProperties(&props));
    EXPECT_EQ(0, std::memcmp(props, &three, sizeof(three)));
    CoTaskMemFree(props);

    // A record that claims no interface at all is still copied whole, never with a wrapped size.
    CRegApoProperties none = Registration(kHost, 1, 1, 1, 1);
    none.u32NumAPOInterfaces = 0;
    TestApo empty(&none);
    ASSERT_EQ(S_OK, empty.GetRegistrationProperties(&props));
    EXPECT_EQ(0, std::memcmp(props, &none, sizeof(none)));
    CoTaskMemFree(props);
}

// Checks the queries that do not depend on the state: the channel count needs an initialization
// the framework never gets, Reset succeeds, the frame counts pass through, and the host's own
// methods are not implemented by the base.
TEST(BaseApoQueries, AnswerTheSameInEveryState) {
    TestApo apo(&LfxApoRegistration);
    LockRig rig;
    for (int pass = 0; pass < 2; ++pass) {
        UINT32 channels = 77;
        EXPECT_EQ(APOERR_NOT_INITIALIZED, apo.GetInputChannelCount(&channels));
        EXPECT_EQ(APOERR_NOT_INITIALIZED, apo.GetInputChannelCount(nullptr));
        EXPECT_EQ(77u, channels);
        EXPECT_EQ(S_OK, apo.Reset());
        EXPECT_EQ(480u, apo.CalcInputFrames(480));
        EXPECT_EQ(480u, apo.CalcOutputFrames(480));
        HNSTIME latency = 5;
        EXPECT_EQ(E_NOTIMPL, apo.GetLatency(&latency));
        EXPECT_EQ(E_NOTIMPL, apo.Initialize(0, nullptr));
        ASSERT_EQ(pass == 0 ? S_OK : APOERR_APO_LOCKED, rig.Lock(apo));
    }

    // Once initialized (which only a derived class can do), the count is the cached one.
    const CRegApoProperties samples = Registration(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH, 1, 1, 1, 1);
    TestApo initialized(&samples);
    initialized.SetInitialized();
    rig.SetInput(0, FloatFormat(2, 48000.0f));
    ASSERT_EQ(S_OK, rig.Lock(initialized));
    UINT32 channels = 0;
    EXPECT_EQ(E_POINTER, initialized.GetInputChannelCount(nullptr));
    EXPECT_EQ(S_OK, initialized.GetInputChannelCount(&channels));
    EXPECT_EQ(2u, channels);
}

}  // namespace
