/*
 * Unit tests for the media type object that lfxhost::CreateMediaType builds from an
 * UNCOMPRESSEDAUDIOFORMAT. A test fills in a description, has Make turn it into a
 * reference-counted object, and questions that object through its COM interface. The tests share
 * no state. The ComPtr in a test keeps the object alive while the test reads from it.
 */
#include "tools/host/media_type.h"

#include <gtest/gtest.h>

#include "tools/audio_format.h"
#include "tools/com_ptr.h"

namespace {

using lfxhost::ComPtr;

// The check is EXPECT_EQ because gtest's ASSERT macros return without a value, which does not
// compile in a function that returns one.
ComPtr<IAudioMediaType> Make(const UNCOMPRESSEDAUDIOFORMAT& format) {
    ComPtr<IAudioMediaType> type;
    EXPECT_EQ(lfxhost::CreateMediaType(format, type.Receive()), S_OK);
    return type;
}

// Checks the wave format built for a description, and that the description comes back exactly.
TEST(MediaTypeTest, CarriesTheDescriptionInTheExtensibleForm) {
    UNCOMPRESSEDAUDIOFORMAT pcm = lfxhost::FloatFormat(6, 0x3F, 48000.0f);
    pcm.guidFormatType = KSDATAFORMAT_SUBTYPE_PCM;
    pcm.dwValidBitsPerSample = 24;
    const ComPtr<IAudioMediaType> type = Make(pcm);

    const auto* wave = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(type->GetAudioFormat());
    EXPECT_EQ(wave->Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(wave->Format.nChannels, 6);
    EXPECT_EQ(wave->Format.nSamplesPerSec, 48000u);
    // One frame is 6 channels of 4 bytes, so 24 bytes, and 48000 frames a second make 1152000.
    EXPECT_EQ(wave->Format.nAvgBytesPerSec, 1152000u);
    EXPECT_EQ(wave->Format.nBlockAlign, 24);
    EXPECT_EQ(wave->Format.wBitsPerSample, 32);
    // WAVEFORMATEXTENSIBLE has 40 bytes, 22 more than the 18 of WAVEFORMATEX.
    EXPECT_EQ(wave->Format.cbSize, 22);
    EXPECT_EQ(wave->Samples.wValidBitsPerSample, 24);
    EXPECT_EQ(wave->dwChannelMask, 0x3Fu);
    EXPECT_TRUE(IsEqualGUID(wave->SubFormat, KSDATAFORMAT_SUBTYPE_PCM));

    UNCOMPRESSEDAUDIOFORMAT back{};
    ASSERT_EQ(type->GetUncompressedAudioFormat(&back), S_OK);
    EXPECT_TRUE(lfxhost::SameFormat(back, pcm));
    BOOL compressed = TRUE;
    ASSERT_EQ(type->IsCompressedFormat(&compressed), S_OK);
    EXPECT_EQ(compressed, FALSE);
}

// Checks IsEqual's answer and flags for formats that agree up to the type, the header or the end.
TEST(MediaTypeTest, IsEqualSaysHowFarFormatsAgree) {
    const UNCOMPRESSEDAUDIOFORMAT stereo = lfxhost::FloatFormat(2, 0x3, 48000.0f);
    UNCOMPRESSEDAUDIOFORMAT otherMask = stereo;
    // Still two speakers, so the header stays equal and only the mask, which lies behind it,
    // differs: 0x4 stays set and 0x8 drops out.
    otherMask.dwChannelMask = 0x600;
    UNCOMPRESSEDAUDIOFORMAT otherRate = stereo;
    otherRate.fFramesPerSecond = 44100.0f;
    UNCOMPRESSEDAUDIOFORMAT otherType = stereo;
    otherType.guidFormatType = KSDATAFORMAT_SUBTYPE_PCM;
    const struct {
        UNCOMPRESSEDAUDIOFORMAT other;
        HRESULT result;
        // Bit 0x2 reports equal types, 0x4 equal headers and 0x8 equal ends.
        DWORD flags;
    } cases[] = {
        {stereo, S_OK, 0xE},
        {otherMask, S_FALSE, 0x6},
        {otherRate, S_FALSE, 0x2},
        {otherType, S_FALSE, 0x0},
    };
    const ComPtr<IAudioMediaType> mine = Make(stereo);
    for (const auto& c : cases) {
        const ComPtr<IAudioMediaType> theirs = Make(c.other);
        // Starts with stray bits set, so the 0x0 case passes only if IsEqual writes the flags.
        DWORD flags = 0xFF;
        EXPECT_EQ(mine->IsEqual(theirs.get(), &flags), c.result);
        EXPECT_EQ(flags, c.flags);
    }
    DWORD flags = 0;
    EXPECT_EQ(mine->IsEqual(nullptr, &flags), E_POINTER);
    EXPECT_EQ(mine->IsEqual(mine.get(), nullptr), E_POINTER);
}

// Checks that another subformat counts as compressed, and the object identity.
TEST(MediaTypeTest, AnswersCompressionAndInterfaces) {
    UNCOMPRESSEDAUDIOFORMAT other = lfxhost::FloatFormat(2, 0x3, 48000.0f);
    // Serves as a subformat that is neither PCM nor float.
    other.guidFormatType = IID_IUnknown;
    const ComPtr<IAudioMediaType> type = Make(other);
    BOOL compressed = FALSE;
    ASSERT_EQ(type->IsCompressedFormat(&compressed), S_OK);
    EXPECT_EQ(compressed, TRUE);
    EXPECT_EQ(type->IsCompressedFormat(nullptr), E_POINTER);
    EXPECT_EQ(type->GetUncompressedAudioFormat(nullptr), E_POINTER);

    void* object = nullptr;
    ASSERT_EQ(type->QueryInterface(IID_IAudioMediaType, &object), S_OK);
    EXPECT_EQ(object, type.get());
    // Gives back the reference QueryInterface added; the 1 left is the one `type` holds.
    EXPECT_EQ(type->Release(), 1u);
    // `object` still holds the old pointer here, so the null below must come from the failed call.
    EXPECT_EQ(type->QueryInterface(IID_IPropertyStore, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(lfxhost::CreateMediaType(other, nullptr), E_POINTER);
}

}  // namespace
