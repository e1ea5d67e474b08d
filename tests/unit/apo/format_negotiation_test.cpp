/*
 * Runs format negotiation on a TestApo through tables of cases, from the in-place adjustment of a
 * single format up to the full request and answer between two media types. The later tests build
 * on the first: a request that adjustment would leave alone is handed back as the same object, one
 * that it would change leads to a new suggestion with S_FALSE, and an opposite format that it
 * would change is refused. Reference counts on the fake media types show who holds what after each
 * call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "apo_test_support.h"

namespace {

using apo_test::FakeMediaType;
using apo_test::FloatFormat;
using apo_test::Format;
using apo_test::Pcm16Format;
using apo_test::Registration;
using apo_test::SameBits;
using apo_test::TestApo;
using apo_test::TypeRef;

// NaN compares false with everything, so a clamp made of comparisons lets it through; the
// adjustment table therefore expects it back unchanged with S_OK.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The top bit makes this a failure code. The refusal cases expect exactly this value back, so a
// query error must be passed on and not replaced by a general one.
constexpr HRESULT kQueryError = static_cast<HRESULT>(0x80041234u);

// Checks that each field is moved to the nearest supported value, that the mask is never touched,
// and that the answer says whether anything changed, in both directions.
TEST(AdjustToSupportedFormat, ClampsToTheFrameworkFormat) {
    struct Case {
        const char* name;
        // The mask stays as given even when the channel count moves: 0 channels with mask 0x3F
        // become 1 channel, still with 0x3F.
        UNCOMPRESSEDAUDIOFORMAT given, expected;
        HRESULT result;
    } const cases[] = {
        {"float stereo", FloatFormat(2, 48000.0f, 0x3), FloatFormat(2, 48000.0f, 0x3), S_OK},
        {"16-bit PCM", Pcm16Format(2, 44100.0f, 0x3), FloatFormat(2, 44100.0f, 0x3), S_FALSE},
        {"24 valid bits", Format(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 2, 4, 24, 48000.0f, 0), FloatFormat(2, 48000.0f),
         S_FALSE},
        {"no channels", FloatFormat(0, 48000.0f, 0x3F), FloatFormat(1, 48000.0f, 0x3F), S_FALSE},
        {"70000 channels", FloatFormat(70000, 48000.0f, 0x3F), FloatFormat(4096, 48000.0f, 0x3F), S_FALSE},
        {"4096 channels", FloatFormat(4096, 48000.0f), FloatFormat(4096, 48000.0f), S_OK},
        {"rate below range", FloatFormat(2, 9.5f), FloatFormat(2, 10.0f), S_FALSE},
        {"rate at the bottom", FloatFormat(2, 10.0f), FloatFormat(2, 10.0f), S_OK},
        {"rate above range", FloatFormat(2, 384000.5f), FloatFormat(2, 384000.0f), S_FALSE},
        {"negative infinity", FloatFormat(2, -kInf), FloatFormat(2, 10.0f), S_FALSE},
        {"infinity", FloatFormat(2, kInf), FloatFormat(2, 384000.0f), S_FALSE},
        {"NaN rate is no range the clamps know", FloatFormat(2, kNaN), FloatFormat(2, kNaN), S_OK},
    };
    TestApo apo(&LfxApoRegistration);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool opposite : {false, true}) {
            // The call writes into its argument, so each direction needs a fresh copy. With a
            // shared one, a rate of 9.5 would already be 10 on the second pass and the answer
            // would be S_OK instead of S_FALSE.
            UNCOMPRESSEDAUDIOFORMAT format = c.given;
            EXPECT_EQ(c.result, apo.AdjustToSupportedFormat(&format, opposite));
            // An ordinary float comparison would fail the NaN case even when the rate is
            // untouched.
            EXPECT_TRUE(SameBits(c.expected, format));
        }
    }
    EXPECT_EQ(E_POINTER, apo.AdjustToSupportedFormat(nullptr, false));
}

// Checks that an acceptable request comes back as itself with one more reference.
TEST(CheckFormatSupport, AcceptsTheFrameworkFormatUnchanged) {
    TestApo apo(&LfxApoRegistration);
    // The fractional rate has no exact integer form, so a check that went through whole frames per
    // second would lose the half.
    FakeMediaType requested(FloatFormat(2, 44100.5f, 0x3));
    FakeMediaType opposite(FloatFormat(6, 44100.5f, 0x3F));
    // The cast gives both list elements one type; a bare nullptr would stop the loop's list from
    // being deduced.
    for (FakeMediaType* other : {static_cast<FakeMediaType*>(nullptr), &opposite}) {
        IAudioMediaType* supported = nullptr;
        ASSERT_EQ(S_OK, apo.CheckFormatSupport(other, &requested, &supported));
        EXPECT_EQ(&requested, supported);
        // One reference belongs to the test and one to the returned pointer. Releasing the latter
        // brings the count back to 1, which the second pass relies on.
        EXPECT_EQ(2, requested.refCount.load());
        supported->Release();
    }
}

// Checks the refusals: null arguments, failing queries and an opposite format that would need a
// change; the out pointer is cleared in every case and nothing is left referenced.
TEST(CheckFormatSupport, RefusesWithOutCleared) {
    TestApo apo(&LfxApoRegistration);
    FakeMediaType good(FloatFormat(2, 48000.0f));
    FakeMediaType pcm(Pcm16Format(2, 48000.0f));
    FakeMediaType failing;
    failing.queryResult = kQueryError;
    struct Case {
        const char* name;
        IAudioMediaType* opposite;
        IAudioMediaType* requested;
        // In the last row the request alone would earn a suggestion, so the error there shows that
        // an unsuitable opposite format outweighs it.
        HRESULT expected;
    } const cases[] = {
        {"no requested format", nullptr, nullptr, E_POINTER},
        {"requested query fails", nullptr, &failing, kQueryError},
        {"opposite query fails", &failing, &good, kQueryError},
        {"opposite would need a change", &pcm, &good, APOERR_FORMAT_NOT_SUPPORTED},
        {"opposite would need a change, request too", &pcm, &pcm, APOERR_FORMAT_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a non-null pointer makes the clearing visible. No reference is taken for
        // it, so the final count of 1 still holds.
        IAudioMediaType* supported = &good;
        EXPECT_EQ(c.expected, apo.CheckFormatSupport(c.opposite, c.requested, &supported));
        EXPECT_EQ(nullptr, supported);
    }
    EXPECT_EQ(E_POINTER, apo.CheckFormatSupport(nullptr, &good, nullptr));
    EXPECT_EQ(1, good.refCount.load());
    EXPECT_EQ(1, pcm.refCount.load());
}

// Checks the exact content of each suggestion: the adjusted request, with the must-match values
// of the registration flags taken from the opposite side.
TEST(CheckFormatSupport, SuggestsTheAdjustedRequest) {
    constexpr UINT32 kRate = APO_FLAG_FRAMESPERSECOND_MUST_MATCH;
    constexpr UINT32 kSamples = APO_FLAG_SAMPLESPERFRAME_MUST_MATCH;
    // Fills the opposite column of unpaired rows, where the call receives a null opposite.
    const UNCOMPRESSEDAUDIOFORMAT none = {};
    struct Case {
        const char* name;
        UINT32 flags;
        bool paired;
        // Clamping has to come before the media type is built: 70000 channels must give 4096,
        // whereas the factory alone would cut the count to 16 bits, 70000 - 65536 = 4464.
        UNCOMPRESSEDAUDIOFORMAT opposite, requested, suggestion;
        WORD tag;
    } const cases[] = {
        {"PCM alone", 0, false, none, Pcm16Format(2, 44100.0f), FloatFormat(2, 44100.0f), WAVE_FORMAT_IEEE_FLOAT},
        {"rate from the opposite", kRate, true, FloatFormat(2, 48000.0f), FloatFormat(2, 44100.0f),
         FloatFormat(2, 48000.0f), WAVE_FORMAT_IEEE_FLOAT},
        {"rate kept without the flag", 0, true, FloatFormat(2, 48000.0f), Pcm16Format(2, 44100.0f),
         FloatFormat(2, 44100.0f), WAVE_FORMAT_IEEE_FLOAT},
        {"samples and mask from the opposite", kSamples, true, FloatFormat(6, 48000.0f, 0x3F),
         FloatFormat(2, 48000.0f, 0x3), FloatFormat(6, 48000.0f, 0x3F), WAVE_FORMAT_EXTENSIBLE},
        {"channels clamped, mask kept", 0, false, none, FloatFormat(70000, 48000.0f, 0x3F),
         FloatFormat(4096, 48000.0f, 0x3F), WAVE_FORMAT_EXTENSIBLE},
        {"the largest format", 0, false, none, Pcm16Format(4096, 384000.0f, 0x3F), FloatFormat(4096, 384000.0f, 0x3F),
         WAVE_FORMAT_EXTENSIBLE},
        {"no channels", 0, false, none, FloatFormat(0, 48000.0f), FloatFormat(1, 48000.0f),
         WAVE_FORMAT_IEEE_FLOAT},
        {"rate clamped", 0, false, none, FloatFormat(2, 5.0f), FloatFormat(2, 10.0f), WAVE_FORMAT_IEEE_FLOAT},
        {"NaN request takes the opposite's rate", kRate, true, FloatFormat(2, 48000.0f), FloatFormat(2, kNaN),
         FloatFormat(2, 48000.0f), WAVE_FORMAT_IEEE_FLOAT},
        {"exact float rate from the opposite", kRate, true, FloatFormat(2, 44100.5f), FloatFormat(2, 48000.0f),
         FloatFormat(2, 44100.5f), WAVE_FORMAT_IEEE_FLOAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the object that receives its address, so it is destroyed after it.
        const CRegApoProperties registration = Registration(c.flags, 1, 1, 1, 1);
        TestApo apo(&registration);
        FakeMediaType opposite(c.opposite);
        FakeMediaType requested(c.requested);
        TypeRef supported;
        // The assertions end the test on failure, because the checks below dereference the
        // suggestion.
        ASSERT_EQ(S_FALSE, apo.CheckFormatSupport(c.paired ? &opposite : nullptr, &requested, supported.out()));
        ASSERT_NE(nullptr, supported.get());
        EXPECT_NE(static_cast<IAudioMediaType*>(&requested), supported.get());
        EXPECT_TRUE(SameBits(c.suggestion, supported.Description()));
        EXPECT_EQ(c.tag, supported.get()->GetAudioFormat()->wFormatTag);
        // Unlike an accepted request, whose count rises to 2, a request answered with a suggestion
        // gains no lasting reference.
        EXPECT_EQ(1, requested.refCount.load());
    }
}

}  // namespace
