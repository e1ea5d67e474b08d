#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "apo_test_support.h"

namespace {

using apo_test::FakeMediaType;
using apo_test::FloatFormat;
using apo_test::Format;
using apo_test::Pcm16Format;
using apo_test::SameBits;
using apo_test::TypeRef;

constexpr GUID kOtherSubtype = {0x00000092, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kForeignSubtype = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

WAVEFORMATEX Header(WORD tag, WORD channels, DWORD rate, WORD bits, WORD cbSize = 0) {
    WAVEFORMATEX header;
    header.wFormatTag = tag;
    header.nChannels = channels;
    header.nSamplesPerSec = rate;
    header.wBitsPerSample = bits;
    header.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
    header.nAvgBytesPerSec = header.nBlockAlign * rate;
    header.cbSize = cbSize;
    return header;
}

WAVEFORMATEXTENSIBLE Extensible(WORD channels, DWORD rate, WORD bits, WORD validBits, DWORD mask, REFGUID subFormat) {
    WAVEFORMATEXTENSIBLE wave;
    wave.Format = Header(WAVE_FORMAT_EXTENSIBLE, channels, rate, bits, 22);
    wave.Samples.wValidBitsPerSample = validBits;
    wave.dwChannelMask = mask;
    wave.SubFormat = subFormat;
    return wave;
}

// A heap block of exactly `size` bytes starting with `prefix`, so that the address sanitizer sees
// every read beyond the size the caller gives.
template <typename T>
std::vector<BYTE> Bytes(const T& prefix, std::size_t size) {
    std::vector<BYTE> bytes(size, 0xA5);
    std::memcpy(bytes.data(), &prefix, std::min(size, sizeof(T)));
    return bytes;
}

template <typename T>
HRESULT FromWave(const T& wave, TypeRef* out, std::size_t size = sizeof(T), float rate = 0.0f) {
    const std::vector<BYTE> bytes = Bytes(wave, size);
    return CreateMediaTypeFromWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()),
                                         static_cast<UINT32>(size), rate, out->out());
}

// Checks the two forms a description takes: plain 18 bytes for mono and stereo without padding
// bits, extensible 40 bytes otherwise, and what each gives back.
TEST(MediaTypeFactory, BuildsPlainOrExtensibleFormats) {
    TypeRef stereo(FloatFormat(2, 48000.0f, 0x3));
    ASSERT_NE(nullptr, stereo.get());
    const WAVEFORMATEX expectedPlain = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
    EXPECT_EQ(0, std::memcmp(&expectedPlain, stereo.get()->GetAudioFormat(), sizeof(WAVEFORMATEX)));
    EXPECT_EQ(384000u, stereo.get()->GetAudioFormat()->nAvgBytesPerSec);
    EXPECT_TRUE(SameBits(FloatFormat(2, 48000.0f, 0), stereo.Description()));

    TypeRef surround(FloatFormat(6, 48000.0f, 0x3F));
    const WAVEFORMATEXTENSIBLE expectedExtensible =
        Extensible(6, 48000, 32, 32, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    EXPECT_EQ(0, std::memcmp(&expectedExtensible, surround.get()->GetAudioFormat(), sizeof(WAVEFORMATEXTENSIBLE)));
    EXPECT_TRUE(SameBits(FloatFormat(6, 48000.0f, 0x3F), surround.Description()));

    struct Case {
        const char* name;
        UNCOMPRESSEDAUDIOFORMAT given, answered;
        WORD tag;
    } const cases[] = {
        {"16-bit PCM mono", Pcm16Format(1, 44100.0f, 0x4), Pcm16Format(1, 44100.0f, 0), WAVE_FORMAT_PCM},
        {"three float channels", FloatFormat(3, 48000.0f, 0x7), FloatFormat(3, 48000.0f, 0x7),
         WAVE_FORMAT_EXTENSIBLE},
        {"24 valid bits in 4 bytes", Format(KSDATAFORMAT_SUBTYPE_PCM, 2, 4, 24, 48000.0f, 0x3),
         Format(KSDATAFORMAT_SUBTYPE_PCM, 2, 4, 24, 48000.0f, 0x3), WAVE_FORMAT_EXTENSIBLE},
        {"another subtype", Format(kOtherSubtype, 2, 2, 16, 48000.0f, 0x3),
         Format(kOtherSubtype, 2, 2, 16, 48000.0f, 0x3), WAVE_FORMAT_EXTENSIBLE},
        {"exact float rate", FloatFormat(2, 44100.5f), FloatFormat(2, 44100.5f), WAVE_FORMAT_IEEE_FLOAT},
        {"70000 channels cut to 16 bits", FloatFormat(70000, 48000.0f, 0x3F), FloatFormat(4464, 48000.0f, 0x3F),
         WAVE_FORMAT_EXTENSIBLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeRef type(c.given);
        ASSERT_NE(nullptr, type.get());
        EXPECT_EQ(c.tag, type.get()->GetAudioFormat()->wFormatTag);
        EXPECT_TRUE(SameBits(c.answered, type.Description()));
    }
    TypeRef exact(FloatFormat(2, 44100.5f));
    EXPECT_EQ(44100u, exact.get()->GetAudioFormat()->nSamplesPerSec);
}

// Checks that descriptions no wave format can hold are refused without a crash, and that rates
// a 32-bit count cannot hold never reach an undefined conversion.
TEST(MediaTypeFactory, RefusesOrPinsUnrepresentableDescriptions) {
    IAudioMediaType* out = reinterpret_cast<IAudioMediaType*>(0x1);
    EXPECT_EQ(E_POINTER, CreateMediaTypeFromUncompressedFormat(nullptr, &out));
    EXPECT_EQ(reinterpret_cast<IAudioMediaType*>(0x1), out);  // a null description leaves it alone
    out = nullptr;
    const UNCOMPRESSEDAUDIOFORMAT stereo = FloatFormat(2, 48000.0f);
    EXPECT_EQ(E_POINTER, CreateMediaTypeFromUncompressedFormat(&stereo, nullptr));

    for (DWORD channels : {0u, 65536u}) {
        const UNCOMPRESSEDAUDIOFORMAT format = FloatFormat(channels, 48000.0f);
        out = reinterpret_cast<IAudioMediaType*>(0x1);
        EXPECT_EQ(E_INVALIDARG, CreateMediaTypeFromUncompressedFormat(&format, &out));
        EXPECT_EQ(nullptr, out);
    }

    // A rate beyond any 32-bit count is pinned to the largest one; the exact rate still travels
    // as the override.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float rate;
        DWORD samplesPerSec;
    } const cases[] = {{nan, 0}, {-48000.0f, 0}, {0.0f, 0}, {1e9f, 1000000000u}, {1e12f, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TypeRef type(FloatFormat(1, c.rate));
        ASSERT_NE(nullptr, type.get());
        EXPECT_EQ(c.samplesPerSec, type.get()->GetAudioFormat()->nSamplesPerSec);
        EXPECT_TRUE(SameBits(FloatFormat(1, c.rate), type.Description()));
    }
}

// Checks that wave formats are refused with E_INVALIDARG, before any byte beyond the given size is
// read, when they are shorter than they claim or break a consistency rule.
TEST(MediaTypeFactory, RefusesMalformedWaveFormats) {
    const WAVEFORMATEX pcm = Header(WAVE_FORMAT_PCM, 2, 48000, 16);
    const WAVEFORMATEXTENSIBLE ext = Extensible(6, 48000, 32, 32, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    WAVEFORMATEX claimsMore = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32, 10);
    WAVEFORMATEXTENSIBLE shortExt = ext;
    shortExt.Format.cbSize = 0;
    WAVEFORMATEXTENSIBLE cb20 = ext;
    cb20.Format.cbSize = 20;
    WAVEFORMATEXTENSIBLE validAboveBits = ext;
    validAboveBits.Samples.wValidBitsPerSample = 33;
    WAVEFORMATEX noChannels = Header(WAVE_FORMAT_PCM, 0, 48000, 16);
    WAVEFORMATEX oddBits = Header(WAVE_FORMAT_PCM, 2, 48000, 12);
    WAVEFORMATEX floatBits = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 16);
    WAVEFORMATEX badAlign = pcm;
    badAlign.nBlockAlign = 5;
    WAVEFORMATEXTENSIBLE extNoChannels = Extensible(0, 48000, 32, 32, 0, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        UINT32 size;
    } const cases[] = {
        {"no bytes", {}, 0},
        {"17 bytes", Bytes(pcm, 17), 17},
        {"cbSize claims more bytes than exist", Bytes(claimsMore, 18), 18},
        {"extensible tag in 18 bytes", Bytes(shortExt, 18), 18},
        {"extensible with cbSize 20", Bytes(cb20, 38), 38},
        {"extensible with cbSize 20 in a larger block", Bytes(cb20, 40), 40},
        {"extensible in 39 bytes", Bytes(ext, 39), 39},
        {"more valid bits than bits", Bytes(validAboveBits, 40), 40},
        {"PCM without channels", Bytes(noChannels, 18), 18},
        {"PCM with 12 bits", Bytes(oddBits, 18), 18},
        {"float with 16 bits", Bytes(floatBits, 18), 18},
        {"PCM block align wrong", Bytes(badAlign, 18), 18},
        {"extensible float without channels", Bytes(extNoChannels, 40), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IAudioMediaType* out = reinterpret_cast<IAudioMediaType*>(0x1);
        const auto* format = c.bytes.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(c.bytes.data());
        EXPECT_EQ(E_INVALIDARG, CreateMediaTypeFromWaveFormat(format, c.size, 0.0f, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(E_INVALIDARG, CreateMediaTypeFromWaveFormat(&pcm, 18, 0.0f, nullptr));
}

// Checks that every sample width the rules name is accepted, plain and extensible: PCM in 8, 16,
// 24 and 32 bits, float in 32 and 64 bits.
TEST(MediaTypeFormatRules, AcceptsEveryPcmAndFloatWidth) {
    struct Case {
        WORD tag;
        WORD bits;
        GUID subFormat;
    } const cases[] = {{WAVE_FORMAT_PCM, 8, KSDATAFORMAT_SUBTYPE_PCM},
                       {WAVE_FORMAT_PCM, 16, KSDATAFORMAT_SUBTYPE_PCM},
                       {WAVE_FORMAT_PCM, 24, KSDATAFORMAT_SUBTYPE_PCM},
                       {WAVE_FORMAT_PCM, 32, KSDATAFORMAT_SUBTYPE_PCM},
                       {WAVE_FORMAT_IEEE_FLOAT, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT},
                       {WAVE_FORMAT_IEEE_FLOAT, 64, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.bits << " bits");
        const WAVEFORMATEX plain = Header(c.tag, 2, 48000, c.bits);
        EXPECT_TRUE(IsValidWaveFormat(&plain));
        const WAVEFORMATEXTENSIBLE extensible = Extensible(6, 48000, c.bits, c.bits, 0x3F, c.subFormat);
        EXPECT_TRUE(IsValidWaveFormat(&extensible.Format));
    }
}

// Checks the 5 percent tolerance of the average byte rate in both directions.
TEST(MediaTypeFactory, ToleratesFivePercentOnTheByteRate) {
    // Stereo 16-bit at 48000: 192000 bytes per second, 9600 of tolerance.
    struct Case {
        DWORD avgBytes;
        HRESULT expected;
    } const cases[] = {{192000, S_OK},          {201600, S_OK},          {182400, S_OK},
                       {201601, E_INVALIDARG}, {203520, E_INVALIDARG}, {182399, E_INVALIDARG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.avgBytes);
        WAVEFORMATEX wave = Header(WAVE_FORMAT_PCM, 2, 48000, 16);
        wave.nAvgBytesPerSec = c.avgBytes;
        TypeRef type;
        EXPECT_EQ(c.expected, FromWave(wave, &type));
    }
}

// Checks that the factory's own formats pass the byte-rate rule however large they are. At 4096
// channels and 256347 frames per second the exact rate (about 4.2e9) fits 32 bits but its
// upper bound does not; from 2797 channels at 384000 the rate itself wraps, and the factory writes
// the wrapped value, up to 4096 channels at 384000, the largest format the base accepts.
TEST(MediaTypeFactory, ByteRateRuleAcceptsLargeFormats) {
    struct Case {
        DWORD channels;
        float rate;
        DWORD avgBytes;
    } const cases[] = {{4096, 256347.0f, 4199989248u},
                       {2796, 384000.0f, 4294656000u},
                       {2797, 384000.0f, 1224704u},
                       {4096, 384000.0f, 1996488704u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const UNCOMPRESSEDAUDIOFORMAT large = FloatFormat(c.channels, c.rate, 0x3F);
        TypeRef type;
        ASSERT_EQ(S_OK, CreateMediaTypeFromUncompressedFormat(&large, type.out()));
        EXPECT_EQ(c.avgBytes, type.get()->GetAudioFormat()->nAvgBytesPerSec);
        EXPECT_TRUE(SameBits(large, type.Description()));
    }
}

// Checks what is copied: PCM takes only its header with cbSize forced to 0, other formats their
// declared extra bytes, and tag 0 or an unknown tag is taken without the PCM and float rules.
TEST(MediaTypeFactory, CopiesTheDeclaredLength) {
    WAVEFORMATEX pcm = Header(WAVE_FORMAT_PCM, 2, 48000, 16, 5);
    TypeRef plain;
    ASSERT_EQ(S_OK, FromWave(pcm, &plain, 23));
    EXPECT_EQ(0, plain.get()->GetAudioFormat()->cbSize);
    EXPECT_EQ(plain.get()->GetAudioFormat(), plain.get()->GetAudioFormat());

    struct Padded {
        WAVEFORMATEXTENSIBLE wave;
        BYTE extra[8];
    } padded = {Extensible(6, 48000, 32, 32, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), {1, 2, 3, 4, 5, 6, 7, 8}};
    padded.wave.Format.cbSize = 30;
    TypeRef longer;
    ASSERT_EQ(S_OK, FromWave(padded, &longer, 48));
    EXPECT_EQ(0, std::memcmp(&padded, longer.get()->GetAudioFormat(), 48));

    TypeRef anyTag;
    EXPECT_EQ(S_OK, FromWave(Header(0, 0, 0, 0), &anyTag));
    TypeRef unknown;
    EXPECT_EQ(S_OK, FromWave(Header(0x55, 2, 44100, 0), &unknown));
    EXPECT_TRUE(SameBits(Format(GUID{0x55, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, 2, 0,
                                0, 44100.0f, 0),
                         unknown.Description()));
}

// Checks the effective tag: a standard subtype inside an extensible format stands for its tag,
// anything else there for 0.
TEST(MediaTypeFormatRules, EffectiveFormatTag) {
    GUID highBits = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    highBits.Data1 = 0x00010003;
    struct Case {
        GUID subFormat;
        WORD expected;
    } const cases[] = {{KSDATAFORMAT_SUBTYPE_PCM, WAVE_FORMAT_PCM},
                       {KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, WAVE_FORMAT_IEEE_FLOAT},
                       {kOtherSubtype, 0x92},
                       {highBits, 0},
                       {kForeignSubtype, 0}};
    for (const Case& c : cases) {
        const WAVEFORMATEXTENSIBLE wave = Extensible(2, 48000, 32, 32, 3, c.subFormat);
        EXPECT_EQ(c.expected, EffectiveFormatTag(&wave.Format));
    }
    const WAVEFORMATEX plain = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
    EXPECT_EQ(WAVE_FORMAT_IEEE_FLOAT, EffectiveFormatTag(&plain));
    // An extensible tag whose cbSize leaves no room for a SubFormat has no effective tag.
    const std::vector<BYTE> bare = Bytes(Header(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 32, 0), 18);
    EXPECT_EQ(0, EffectiveFormatTag(reinterpret_cast<const WAVEFORMATEX*>(bare.data())));
    EXPECT_FALSE(IsValidWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(bare.data())));
}

// Checks which formats count as compressed.
TEST(MediaTypeObject, ReportsCompression) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BOOL compressed;
    } const cases[] = {
        {"tag 0", Bytes(Header(0, 2, 48000, 16), 18), FALSE},
        {"PCM", Bytes(Header(WAVE_FORMAT_PCM, 2, 48000, 16), 18), FALSE},
        {"float", Bytes(Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32), 18), FALSE},
        {"extensible PCM", Bytes(Extensible(2, 48000, 16, 16, 3, KSDATAFORMAT_SUBTYPE_PCM), 40), FALSE},
        {"extensible float", Bytes(Extensible(2, 48000, 32, 32, 3, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), 40), FALSE},
        {"extensible other", Bytes(Extensible(2, 48000, 16, 16, 3, kOtherSubtype), 40), TRUE},
        {"another tag", Bytes(Header(0x55, 2, 48000, 0), 18), TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeRef type;
        ASSERT_EQ(S_OK, CreateMediaTypeFromWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(c.bytes.data()),
                                                      static_cast<UINT32>(c.bytes.size()), 0.0f, type.out()));
        BOOL compressed = 7;
        EXPECT_EQ(S_OK, type.get()->IsCompressedFormat(&compressed));
        EXPECT_EQ(c.compressed, compressed);
        EXPECT_EQ(E_INVALIDARG, type.get()->IsCompressedFormat(nullptr));
    }
}

// Checks the COM identity: the two interfaces give the object itself, anything else nothing, and
// the count goes up and down by one per reference.
TEST(MediaTypeObject, AnswersItsInterfacesAndCountsReferences) {
    TypeRef type(FloatFormat(2, 48000.0f));
    IAudioMediaType* self = type.get();
    void* out = nullptr;
    ASSERT_EQ(S_OK, self->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(static_cast<IUnknown*>(self), out);
    EXPECT_EQ(1u, self->Release());
    ASSERT_EQ(S_OK, self->QueryInterface(IID_IAudioMediaType, &out));
    EXPECT_EQ(self, out);
    EXPECT_EQ(3u, self->AddRef());
    EXPECT_EQ(2u, self->Release());
    EXPECT_EQ(1u, self->Release());
    out = self;
    EXPECT_EQ(E_NOINTERFACE, self->QueryInterface(IID_IAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_INVALIDARG, self->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_POINTER, self->GetUncompressedAudioFormat(nullptr));
}

// Checks that references taken and dropped on several threads at once keep the count exact.
TEST(MediaTypeObject, CountsReferencesAcrossThreads) {
    TypeRef type(FloatFormat(2, 48000.0f));
    IAudioMediaType* shared = type.get();
    auto churn = [shared] {
        for (int i = 0; i < 10000; ++i) {
            shared->AddRef();
            shared->Release();
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(2u, shared->AddRef());
    EXPECT_EQ(1u, shared->Release());
}

// Checks the comparison: zero fields as wildcards in both directions, then tags, sizes and
// subformats, then the header and the extra bytes, with the flags gathered up to the failing step.
TEST(MediaTypeObject, ComparesWithWildcards) {
    const WAVEFORMATEX floatStereo = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32);
    const WAVEFORMATEXTENSIBLE surround = Extensible(6, 48000, 32, 32, 0x3F, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    WAVEFORMATEXTENSIBLE otherMask = surround;
    otherMask.dwChannelMask = 0x60F;
    WAVEFORMATEXTENSIBLE pcmSurround = surround;
    pcmSurround.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    // A wildcard clears the other side's derived fields, never its own side's.
    WAVEFORMATEX noRate = floatStereo;
    noRate.nSamplesPerSec = 0;
    noRate.nAvgBytesPerSec = 0;
    WAVEFORMATEX noRateOddAverage = noRate;
    noRateOddAverage.nAvgBytesPerSec = 12345;
    WAVEFORMATEX noChannels = floatStereo;
    noChannels.nChannels = 0;
    noChannels.nBlockAlign = 0;
    noChannels.nAvgBytesPerSec = 0;
    WAVEFORMATEX noBits = floatStereo;
    noBits.wBitsPerSample = 0;
    noBits.nBlockAlign = 0;
    WAVEFORMATEX anyTag = floatStereo;
    anyTag.wFormatTag = 0;
    WAVEFORMATEX at44100 = Header(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    const WAVEFORMATEX pcm = Header(WAVE_FORMAT_PCM, 2, 48000, 16);
    WAVEFORMATEX pcmWithCb = pcm;
    pcmWithCb.cbSize = 22;
    WAVEFORMATEX anyTagWithExtra = Header(0, 2, 48000, 16, 22);

    struct Case {
        const char* name;
        std::vector<BYTE> mine, theirs;
        HRESULT expected;
        DWORD flags;
    } const cases[] = {
        {"same plain format", Bytes(floatStereo, 18), Bytes(floatStereo, 18), S_OK, 0xE},
        {"same extensible format", Bytes(surround, 40), Bytes(surround, 40), S_OK, 0xE},
        {"differ only in the extra bytes", Bytes(surround, 40), Bytes(otherMask, 40), S_FALSE, 0x6},
        {"differ in the subformat", Bytes(surround, 40), Bytes(pcmSurround, 40), S_FALSE, 0x0},
        {"differ in the header", Bytes(floatStereo, 18), Bytes(at44100, 18), S_FALSE, 0x2},
        {"differ in the tag", Bytes(floatStereo, 18), Bytes(surround, 40), S_FALSE, 0x0},
        {"their rate is a wildcard", Bytes(floatStereo, 18), Bytes(noRate, 18), S_OK, 0xE},
        {"my rate is a wildcard", Bytes(noRate, 18), Bytes(floatStereo, 18), S_OK, 0xE},
        {"their wildcard keeps their own average", Bytes(floatStereo, 18), Bytes(noRateOddAverage, 18), S_FALSE,
         0x2},
        {"their channels are a wildcard", Bytes(floatStereo, 18), Bytes(noChannels, 18), S_OK, 0xE},
        {"their bits are a wildcard", Bytes(floatStereo, 18), Bytes(noBits, 18), S_OK, 0xE},
        {"their tag is a wildcard", Bytes(floatStereo, 18), Bytes(anyTag, 18), S_OK, 0xE},
        {"PCM cbSize is ignored", Bytes(pcm, 18), Bytes(pcmWithCb, 18), S_OK, 0xE},
        {"sizes from the real formats", Bytes(anyTagWithExtra, 40), Bytes(pcmWithCb, 18), S_FALSE, 0x6},
        // The same pair with bytes behind their PCM header that equal mine: the wildcard copies
        // would make both sizes 40 and the formats equal.
        {"sizes from the real formats, equal bytes behind", Bytes(anyTagWithExtra, 40), Bytes(pcmWithCb, 40),
         S_FALSE, 0x6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TypeRef mine;
        ASSERT_EQ(S_OK, CreateMediaTypeFromWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(c.mine.data()),
                                                      static_cast<UINT32>(c.mine.size()), 0.0f, mine.out()));
        FakeMediaType theirs;
        theirs.bytes = c.theirs;
        DWORD flags = 0xFF;
        EXPECT_EQ(c.expected, mine.get()->IsEqual(&theirs, &flags));
        EXPECT_EQ(c.flags, flags);
    }
}

// Checks the comparison's special cases: itself, a twin made from the same description, a media
// type without a format, and null arguments.
TEST(MediaTypeObject, ComparesSpecialCases) {
    TypeRef type(FloatFormat(6, 48000.0f, 0x3F));
    TypeRef twin(FloatFormat(6, 48000.0f, 0x3F));
    DWORD flags = 0;
    EXPECT_EQ(S_OK, type.get()->IsEqual(type.get(), &flags));
    EXPECT_EQ(0xEu, flags);
    EXPECT_EQ(S_OK, type.get()->IsEqual(twin.get(), &flags));
    EXPECT_EQ(0xEu, flags);
    FakeMediaType empty;
    flags = 0xFF;
    EXPECT_EQ(S_FALSE, type.get()->IsEqual(&empty, &flags));
    EXPECT_EQ(0u, flags);
    flags = 0xFF;
    EXPECT_EQ(E_INVALIDARG, type.get()->IsEqual(nullptr, &flags));
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(E_INVALIDARG, type.get()->IsEqual(twin.get(), nullptr));
}

}  // namespace
