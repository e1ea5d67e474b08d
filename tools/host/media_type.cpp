/*
 * Turns a stream description into one extensible wave format and back, and compares it with
 * formats held by other media type objects. CreateMediaType builds the format first and then wraps
 * it in a MediaType, whose methods all answer from that stored copy. Nothing here changes the copy
 * after construction, so the methods need no lock.
 */
#include "tools/host/media_type.h"

#include <cstring>
#include <new>

namespace lfxhost {
namespace {

// The size of the WAVEFORMATEXTENSIBLE fields after the WAVEFORMATEX header.
constexpr WORD kExtensionBytes = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);

// The size of a format: the header alone for the PCM tag, the header and its declared extension
// for every other tag.
std::size_t FormatBytes(const WAVEFORMATEX& format) {
    // cbSize counts only under other tags: an extensible format gives 18 + 22 = 40 bytes.
    if (format.wFormatTag == WAVE_FORMAT_PCM) return sizeof(WAVEFORMATEX);
    return sizeof(WAVEFORMATEX) + format.cbSize;
}

}  // namespace

WAVEFORMATEXTENSIBLE BuildWaveFormat(const UNCOMPRESSEDAUDIOFORMAT& format) {
    WAVEFORMATEXTENSIBLE wave{};
    const DWORD container = format.dwBytesPerSampleContainer;
    wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    wave.Format.nChannels = static_cast<WORD>(format.dwSamplesPerFrame);
    wave.Format.nSamplesPerSec = static_cast<DWORD>(format.fFramesPerSecond);
    wave.Format.wBitsPerSample = static_cast<WORD>(container * 8);
    // A frame holds one container per channel, so six channels of 4-byte floats at 48000 Hz give
    // 24 bytes per frame and 1152000 bytes per second.
    wave.Format.nBlockAlign = static_cast<WORD>(container * format.dwSamplesPerFrame);
    wave.Format.nAvgBytesPerSec = wave.Format.nBlockAlign * wave.Format.nSamplesPerSec;
    wave.Format.cbSize = kExtensionBytes;
    // Kept apart from the container size: 24 valid bits in a 4-byte container give 24 here and 32
    // in wBitsPerSample.
    wave.Samples.wValidBitsPerSample = static_cast<WORD>(format.dwValidBitsPerSample);
    wave.dwChannelMask = format.dwChannelMask;
    wave.SubFormat = format.guidFormatType;
    return wave;
}

HRESULT CreateMediaType(const UNCOMPRESSEDAUDIOFORMAT& format, IAudioMediaType** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    auto* type = new (std::nothrow) MediaType(BuildWaveFormat(format));
    if (type == nullptr) return E_OUTOFMEMORY;
    *out = type;
    return S_OK;
}

MediaType::MediaType(const WAVEFORMATEXTENSIBLE& format) : format_(format) {}

HRESULT MediaType::IsCompressedFormat(BOOL* compressed) {
    if (compressed == nullptr) return E_POINTER;
    // The tag is always the extensible one, so only the subformat can tell PCM and float from the
    // rest.
    const bool uncompressed = IsEqualGUID(format_.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) ||
                              IsEqualGUID(format_.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    *compressed = uncompressed ? FALSE : TRUE;
    return S_OK;
}

// The flags say how far the two formats agree: the format types (tag, and subformat for the
// extensible form), then the header, then the bytes after it. S_OK only when all three agree.
HRESULT MediaType::IsEqual(IAudioMediaType* other, DWORD* flags) {
    if (other == nullptr || flags == nullptr) return E_POINTER;
    *flags = 0;
    const WAVEFORMATEX* theirs = other->GetAudioFormat();
    if (theirs == nullptr) return S_FALSE;
    const WAVEFORMATEX& mine = format_.Format;
    if (theirs->wFormatTag != mine.wFormatTag) return S_FALSE;
    const std::size_t theirBytes = FormatBytes(*theirs);
    // This must come before the cast: the subformat and the extension may be read only once the
    // other format is known to have the full extensible size.
    if (theirBytes != sizeof(WAVEFORMATEXTENSIBLE)) return S_FALSE;
    const auto* theirExtensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(theirs);
    if (!IsEqualGUID(theirExtensible->SubFormat, format_.SubFormat)) return S_FALSE;
    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
    // Two float formats at 44100 and 48000 Hz stop here, with only the format type flag set.
    if (std::memcmp(theirs, &mine, sizeof(WAVEFORMATEX)) != 0) return S_FALSE;
    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA;
    const auto* theirExtension = reinterpret_cast<const BYTE*>(theirs) + sizeof(WAVEFORMATEX);
    const auto* myExtension = reinterpret_cast<const BYTE*>(&format_) + sizeof(WAVEFORMATEX);
    // The subformats already match, so a difference here lies in the valid bits or the channel
    // mask. 5.1 with back speakers (0x3F) against side speakers (0x60F) leaves the first two flags
    // set and returns S_FALSE.
    if (std::memcmp(theirExtension, myExtension, kExtensionBytes) != 0) return S_FALSE;
    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
    return S_OK;
}

// The pointer leads into this object, so it is good only while the caller holds a reference. The
// extension follows the header in memory, and cbSize announces it.
const WAVEFORMATEX* MediaType::GetAudioFormat() { return &format_.Format; }

HRESULT MediaType::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) {
    if (format == nullptr) return E_POINTER;
    format->guidFormatType = format_.SubFormat;
    format->dwSamplesPerFrame = format_.Format.nChannels;
    format->dwBytesPerSampleContainer = format_.Format.wBitsPerSample / 8u;
    format->dwValidBitsPerSample = format_.Samples.wValidBitsPerSample;
    // The rate comes back as the whole number stored by BuildWaveFormat: 44100.5 in gives 44100
    // out.
    format->fFramesPerSecond = static_cast<FLOAT32>(format_.Format.nSamplesPerSec);
    format->dwChannelMask = format_.dwChannelMask;
    return S_OK;
}

}  // namespace lfxhost
