#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/unit/apo/apo_test_support.h"
#include "lfx/format_rules.h"

namespace {

using apo_test::FakeMediaType;
using apo_test::FloatFormat;
using apo_test::Pcm16Format;
using apo_test::SameBits;
using apo_test::TestApo;
using apo_test::TypeRef;

enum class Query { Input, Output };

HRESULT Ask(Query query, CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
            IAudioMediaType** supported) {
    return query == Query::Input ? LfxIsInputFormatSupported(apo, opposite, requested, supported)
                                 : LfxIsOutputFormatSupported(apo, opposite, requested, supported);
}

class FormatRules : public ::testing::Test {
protected:
    // Asks one query and checks the out pointer against the answer: the request itself for S_OK,
    // nothing for a refusal. The request's reference count must come back to where it was.
    HRESULT AskAbout(Query query, const UNCOMPRESSEDAUDIOFORMAT* opposite, const UNCOMPRESSEDAUDIOFORMAT& request) {
        FakeMediaType oppositeType(opposite != nullptr ? *opposite : UNCOMPRESSEDAUDIOFORMAT{});
        FakeMediaType requestType(request);
        IAudioMediaType* supported = nullptr;
        const HRESULT hr = Ask(query, &apo, opposite != nullptr ? &oppositeType : nullptr, &requestType, &supported);
        if (hr == S_OK) {
            EXPECT_EQ(static_cast<IAudioMediaType*>(&requestType), supported);
            supported->Release();
        } else if (hr == S_FALSE) {
            EXPECT_NE(nullptr, supported);
            if (supported != nullptr) supported->Release();
        } else {
            EXPECT_EQ(nullptr, supported);
        }
        EXPECT_EQ(1, requestType.refCount.load());
        EXPECT_EQ(1, oppositeType.refCount.load());
        return hr;
    }

    TestApo apo{&LfxApoRegistration};
};

// Checks the rates each side takes alone: 44100 and 48000 on the input, the framework's whole
// range on the output, and never a NaN.
TEST_F(FormatRules, RatesAlone) {
    struct Case {
        float rate;
        HRESULT input, output;
    } const cases[] = {
        {48000.0f, S_OK, S_OK},
        {44100.0f, S_OK, S_OK},
        {96000.0f, APOERR_FORMAT_NOT_SUPPORTED, S_OK},
        {44100.5f, APOERR_FORMAT_NOT_SUPPORTED, S_OK},
        {10.0f, APOERR_FORMAT_NOT_SUPPORTED, S_OK},
        {384000.0f, APOERR_FORMAT_NOT_SUPPORTED, S_OK},
        {std::numeric_limits<float>::quiet_NaN(), APOERR_FORMAT_NOT_SUPPORTED, APOERR_FORMAT_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(c.input, AskAbout(Query::Input, nullptr, FloatFormat(2, c.rate, 0x3)));
        EXPECT_EQ(c.output, AskAbout(Query::Output, nullptr, FloatFormat(2, c.rate, 0x3)));
    }
}

// Checks the layouts either side takes alone, with a zero mask filled from the channel count.
TEST_F(FormatRules, LayoutsAlone) {
    struct Case {
        DWORD channels, mask;
        HRESULT expected;
    } const cases[] = {
        {2, 0x3, S_OK},   {4, 0x33, S_OK},  {6, 0x3F, S_OK},  {4, 0x107, S_OK},
        {8, 0x63F, S_OK}, {2, 0, S_OK},     {6, 0, S_OK},     {8, 0, S_OK},
        {1, 0x4, APOERR_FORMAT_NOT_SUPPORTED},
        {1, 0, APOERR_FORMAT_NOT_SUPPORTED},
        {3, 0, APOERR_FORMAT_NOT_SUPPORTED},
        {3, 0x7, APOERR_FORMAT_NOT_SUPPORTED},
        {6, 0x60F, APOERR_FORMAT_NOT_SUPPORTED},
        // The channel count is never compared with the mask.
        {2, 0x3F, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, mask " << c.mask);
        for (Query query : {Query::Input, Query::Output})
            EXPECT_EQ(c.expected, AskAbout(query, nullptr, FloatFormat(c.channels, 48000.0f, c.mask)));
    }
}

// Checks the layout-pair table, asked from both sides: the input query sees the output as
// opposite and the output query the input.
TEST_F(FormatRules, LayoutPairs) {
    struct Case {
        DWORD inputChannels, inputMask, outputChannels, outputMask;
        bool accepted;
    } const cases[] = {
        {8, 0x63F, 2, 0x3, true},   {6, 0x3F, 2, 0x3, true},    {4, 0x33, 2, 0x3, true},
        {2, 0x3, 2, 0x3, true},     {4, 0x107, 2, 0x3, true},   {1, 0x4, 2, 0x3, false},
        {2, 0x3, 4, 0x33, true},    {2, 0x3, 6, 0x3F, true},    {2, 0x3, 8, 0x63F, true},
        {4, 0x33, 6, 0x3F, false},  {4, 0x33, 8, 0x63F, false}, {6, 0x3F, 8, 0x63F, true},
        {8, 0x63F, 6, 0x3F, true},  {4, 0x107, 6, 0x3F, true},  {3, 0x7, 4, 0x33, true},
        {6, 0x3F, 4, 0x107, false}, {2, 0x3, 4, 0x107, false},  {8, 0x63F, 4, 0x107, false},
        {6, 0, 2, 0, true},         {2, 0, 6, 0, true},         {1, 0, 2, 0x3, false},
        {6, 0x3F, 3, 0x7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.inputMask << ", output " << c.outputMask);
        const HRESULT expected = c.accepted ? S_OK : APOERR_FORMAT_NOT_SUPPORTED;
        const UNCOMPRESSEDAUDIOFORMAT input = FloatFormat(c.inputChannels, 48000.0f, c.inputMask);
        const UNCOMPRESSEDAUDIOFORMAT output = FloatFormat(c.outputChannels, 48000.0f, c.outputMask);
        EXPECT_EQ(expected, AskAbout(Query::Output, &input, output));
        EXPECT_EQ(expected, AskAbout(Query::Input, &output, input));
    }
}

// Checks the paired sample-format rules: both sides at one rate, and on the input query the
// opposite output must also be at 44100 or 48000.
TEST_F(FormatRules, PairedRates) {
    const UNCOMPRESSEDAUDIOFORMAT at44100 = FloatFormat(2, 44100.0f, 0x3);
    const UNCOMPRESSEDAUDIOFORMAT at96000 = FloatFormat(2, 96000.0f, 0x3);
    EXPECT_EQ(S_OK, AskAbout(Query::Input, &at44100, at44100));
    EXPECT_EQ(S_OK, AskAbout(Query::Output, &at44100, at44100));
    EXPECT_EQ(APOERR_FORMAT_NOT_SUPPORTED, AskAbout(Query::Input, &at96000, at96000));
    // The output query has no rate rule of its own; the input side is judged by the input query.
    EXPECT_EQ(S_OK, AskAbout(Query::Output, &at96000, at96000));
}

// Checks that a 16-bit request gets the framework's suggestion, float 32-bit at the requested
// rate, as a plain float wave format, without the host's rules being applied to it.
TEST_F(FormatRules, PassesTheFrameworkSuggestionOn) {
    FakeMediaType request(Pcm16Format(2, 44100.0f));
    TypeRef supported;
    ASSERT_EQ(S_FALSE, LfxIsInputFormatSupported(&apo, nullptr, &request, supported.out()));
    EXPECT_TRUE(SameBits(FloatFormat(2, 44100.0f), supported.Description()));
    const WAVEFORMATEX* wave = supported.get()->GetAudioFormat();
    EXPECT_EQ(WAVE_FORMAT_IEEE_FLOAT, wave->wFormatTag);
    EXPECT_EQ(2, wave->nChannels);
    EXPECT_EQ(44100u, wave->nSamplesPerSec);
    EXPECT_EQ(352800u, wave->nAvgBytesPerSec);
    EXPECT_EQ(8, wave->nBlockAlign);
    EXPECT_EQ(32, wave->wBitsPerSample);
    EXPECT_EQ(0, wave->cbSize);

    // A mono PCM request would fail the layout rule, but a suggestion is returned as it is.
    FakeMediaType mono(Pcm16Format(1, 96000.0f));
    ASSERT_EQ(S_FALSE, LfxIsInputFormatSupported(&apo, nullptr, &mono, supported.out()));
    EXPECT_TRUE(SameBits(FloatFormat(1, 96000.0f), supported.Description()));

    // Paired, the output suggestion takes the input's rate and keeps its own channels.
    FakeMediaType input(FloatFormat(2, 48000.0f, 0x3));
    FakeMediaType output(FloatFormat(6, 44100.0f, 0x3F));
    ASSERT_EQ(S_FALSE, LfxIsOutputFormatSupported(&apo, &input, &output, supported.out()));
    EXPECT_TRUE(SameBits(FloatFormat(6, 48000.0f, 0x3F), supported.Description()));
}

// Checks the refusals that come before any rule: an opposite 16-bit input, null arguments and a
// failing media type.
TEST_F(FormatRules, RefusesBadArguments) {
    const UNCOMPRESSEDAUDIOFORMAT pcm = Pcm16Format(2, 48000.0f, 0x3);
    EXPECT_EQ(APOERR_FORMAT_NOT_SUPPORTED, AskAbout(Query::Output, &pcm, FloatFormat(2, 48000.0f, 0x3)));

    FakeMediaType good(FloatFormat(2, 48000.0f, 0x3));
    FakeMediaType failing;
    failing.queryResult = static_cast<HRESULT>(0x80041234u);
    for (Query query : {Query::Input, Query::Output}) {
        IAudioMediaType* supported = &good;
        EXPECT_EQ(E_POINTER, Ask(query, &apo, nullptr, nullptr, &supported));
        EXPECT_EQ(nullptr, supported);
        EXPECT_EQ(E_POINTER, Ask(query, &apo, nullptr, &good, nullptr));
        supported = &good;
        EXPECT_EQ(E_POINTER, Ask(query, nullptr, nullptr, &good, &supported));
        EXPECT_EQ(nullptr, supported);
        EXPECT_EQ(static_cast<HRESULT>(0x80041234u), Ask(query, &apo, &failing, &good, &supported));
        EXPECT_EQ(nullptr, supported);
        EXPECT_EQ(static_cast<HRESULT>(0x80041234u), Ask(query, &apo, nullptr, &failing, &supported));
        EXPECT_EQ(nullptr, supported);
    }
    EXPECT_EQ(1, good.refCount.load());
}

}  // namespace
