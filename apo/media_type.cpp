#include "apo/media_type.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

static_assert(sizeof(WAVEFORMATEX) == 18, "the wave format header is 18 packed bytes");
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "the extensible format is 40 packed bytes");

constexpr UINT32 kHeaderSize = sizeof(WAVEFORMATEX);
constexpr UINT32 kExtensibleSize = sizeof(WAVEFORMATEXTENSIBLE);
constexpr WORD kExtensibleExtraSize = kExtensibleSize - kHeaderSize;
constexpr std::size_t kSubFormatOffset = offsetof(WAVEFORMATEXTENSIBLE, SubFormat);

// {00000000-0000-0010-8000-00AA00389B71}: the standard subtypes are this with the format tag as
// the first field.
constexpr GUID kStandardSubtypeBase = {0x00000000, 0x0000, 0x0010,
                                       {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

WAVEFORMATEX HeaderOf(const WAVEFORMATEX* format) {
    WAVEFORMATEX header;
    std::memcpy(&header, format, kHeaderSize);
    return header;
}

// The length a format declares for itself: PCM formats are the bare header whatever their cbSize
// says; every other format carries cbSize bytes after it.
UINT32 DeclaredSize(const WAVEFORMATEX& header) {
    return header.wFormatTag == WAVE_FORMAT_PCM ? kHeaderSize : kHeaderSize + header.cbSize;
}

GUID SubFormatOf(const WAVEFORMATEX* format) {
    GUID subFormat;
    std::memcpy(&subFormat, reinterpret_cast<const BYTE*>(format) + kSubFormatOffset, sizeof(GUID));
    return subFormat;
}

bool IsPlainSubtype(REFGUID subFormat) {
    return IsEqualGUID(subFormat, KSDATAFORMAT_SUBTYPE_PCM) ||
           IsEqualGUID(subFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
}

// The exact byte rate as a 32-bit count, the way nAvgBytesPerSec holds it: the product wraps for
// the largest formats (from 2797 float channels at 384000 frames per second), and the media type
// factory writes exactly this value.
std::uint32_t ExactByteRate(const WAVEFORMATEX& header) {
    return static_cast<std::uint32_t>(std::uint64_t{header.nBlockAlign} * header.nSamplesPerSec);
}

// The average byte rate may differ from the exact one by up to 5 percent. The exact rate is the
// 32-bit one, so that every format the factory makes passes, whatever its size. The bounds around
// it are taken in 64 bits: in 32 bits the upper bound itself wraps for exact rates near the 32-bit
// limit, and such a format would be refused even with exactly the right byte rate.
bool HasPlausibleByteRate(const WAVEFORMATEX& header) {
    const std::uint64_t exact = ExactByteRate(header);
    const std::uint64_t tolerance = exact / 20;
    return header.nAvgBytesPerSec >= exact - tolerance && header.nAvgBytesPerSec <= exact + tolerance;
}

bool IsValidPcm(const WAVEFORMATEX& header) {
    const UINT32 bits = header.wBitsPerSample;
    if (header.nChannels == 0) return false;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (header.nBlockAlign != (bits / 8) * header.nChannels) return false;
    return HasPlausibleByteRate(header);
}

bool IsValidFloat(const WAVEFORMATEX& header) {
    const UINT32 bits = header.wBitsPerSample;
    if (header.nChannels == 0) return false;
    if (bits != 32 && bits != 64) return false;
    if (header.nBlockAlign != bits * header.nChannels / 8) return false;
    return HasPlausibleByteRate(header);
}

// Frame rates become whole numbers truncated toward zero; values a 32-bit count cannot hold (NaN,
// negative, too large) are pinned instead of being converted, which would be undefined.
DWORD TruncatedRate(FLOAT32 rate) {
    if (!(rate > 0.0f)) return 0;
    if (rate >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<DWORD>(rate);
}

// A zero field of `source` is a wildcard: it clears the same field of `target` and the fields
// derived from it there.
void ApplyWildcards(const WAVEFORMATEX& source, WAVEFORMATEX* target) {
    if (source.nChannels == 0) {
        target->nChannels = 0;
        target->nAvgBytesPerSec = 0;
        target->nBlockAlign = 0;
    }
    if (source.nSamplesPerSec == 0) {
        target->nSamplesPerSec = 0;
        target->nAvgBytesPerSec = 0;
    }
    if (source.wBitsPerSample == 0) {
        target->wBitsPerSample = 0;
        target->nBlockAlign = 0;
    }
    if (source.wFormatTag == 0) target->wFormatTag = 0;
}

}  // namespace

// --- Factories ---

HRESULT CreateMediaTypeFromUncompressedFormat(const UNCOMPRESSEDAUDIOFORMAT* format,
                                              IAudioMediaType** mediaType) {
    // A null description is refused without touching the out pointer.
    if (format == nullptr || mediaType == nullptr) return E_POINTER;

    WAVEFORMATEXTENSIBLE wave = {};
    wave.Format.nChannels = static_cast<WORD>(format->dwSamplesPerFrame);
    wave.Format.nSamplesPerSec = TruncatedRate(format->fFramesPerSecond);
    wave.Format.wBitsPerSample = static_cast<WORD>(8u * format->dwBytesPerSampleContainer);
    wave.Format.nBlockAlign = static_cast<WORD>(format->dwBytesPerSampleContainer * format->dwSamplesPerFrame);
    wave.Format.nAvgBytesPerSec = ExactByteRate(wave.Format);

    const bool plain = format->dwSamplesPerFrame <= 2 &&
                       format->dwValidBitsPerSample == 8u * format->dwBytesPerSampleContainer &&
                       IsPlainSubtype(format->guidFormatType);
    UINT32 size = kExtensibleSize;
    if (plain) {
        // The plain form has no room for a channel mask; mono and stereo imply theirs.
        const bool pcm = IsEqualGUID(format->guidFormatType, KSDATAFORMAT_SUBTYPE_PCM);
        wave.Format.wFormatTag = pcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
        wave.Format.cbSize = 0;
        size = kHeaderSize;
    } else {
        wave.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        wave.Format.cbSize = kExtensibleExtraSize;
        wave.Samples.wValidBitsPerSample = static_cast<WORD>(format->dwValidBitsPerSample);
        wave.dwChannelMask = format->dwChannelMask;
        wave.SubFormat = format->guidFormatType;
    }
    return CreateMediaTypeFromWaveFormat(&wave.Format, size, format->fFramesPerSecond, mediaType);
}

HRESULT CreateMediaTypeFromWaveFormat(const WAVEFORMATEX* format, UINT32 size, FLOAT32 rate,
                                      IAudioMediaType** mediaType) {
    if (mediaType == nullptr) return E_INVALIDARG;
    *mediaType = nullptr;
    CApoMediaType* object = new (std::nothrow) CApoMediaType();
    if (object == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = object->SetWaveFormat(format, size);
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    object->rateOverride = rate;
    hr = object->QueryInterface(IID_IAudioMediaType, reinterpret_cast<void**>(mediaType));
    if (FAILED(hr)) {
        delete object;
        *mediaType = nullptr;
        return hr;
    }
    return S_OK;
}

// --- Format rules ---

WORD EffectiveFormatTag(const WAVEFORMATEX* format) {
    const WAVEFORMATEX header = HeaderOf(format);
    if (header.wFormatTag != WAVE_FORMAT_EXTENSIBLE) return header.wFormatTag;
    if (header.cbSize < kExtensibleExtraSize) return 0;
    const GUID subFormat = SubFormatOf(format);
    if ((subFormat.Data1 >> 16) != 0) return 0;
    if (subFormat.Data2 != kStandardSubtypeBase.Data2 || subFormat.Data3 != kStandardSubtypeBase.Data3 ||
        std::memcmp(subFormat.Data4, kStandardSubtypeBase.Data4, sizeof(subFormat.Data4)) != 0)
        return 0;
    return static_cast<WORD>(subFormat.Data1);
}

bool IsValidWaveFormat(const WAVEFORMATEX* format) {
    const WAVEFORMATEX header = HeaderOf(format);
    switch (EffectiveFormatTag(format)) {
        case WAVE_FORMAT_PCM:
            if (!IsValidPcm(header)) return false;
            break;
        case WAVE_FORMAT_IEEE_FLOAT:
            if (!IsValidFloat(header)) return false;
            break;
        default:
            break;
    }
    if (header.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (header.cbSize < kExtensibleExtraSize) return false;
        WAVEFORMATEXTENSIBLE extensible;
        std::memcpy(&extensible, format, kExtensibleSize);
        if (extensible.Samples.wValidBitsPerSample > header.wBitsPerSample) return false;
    }
    return true;
}

// --- The object ---

CApoMediaType::~CApoMediaType() { std::free(waveFormat); }

// Every size is checked before a byte beyond it is read: the header first, then what the header
// claims, then the extensible part an extensible tag needs.
HRESULT CApoMediaType::SetWaveFormat(const WAVEFORMATEX* format, UINT32 size) {
    if (format == nullptr || size < kHeaderSize) return E_INVALIDARG;
    const WAVEFORMATEX header = HeaderOf(format);
    const UINT32 claimed = kHeaderSize + header.cbSize;
    if (claimed > size) return E_INVALIDARG;
    if (header.wFormatTag == WAVE_FORMAT_EXTENSIBLE && claimed < kExtensibleSize) return E_INVALIDARG;
    if (!IsValidWaveFormat(format)) return E_INVALIDARG;

    const UINT32 length = DeclaredSize(header);
    void* block = std::malloc(length);
    if (block == nullptr) return E_OUTOFMEMORY;
    std::memcpy(block, format, length);
    waveFormat = static_cast<WAVEFORMATEX*>(block);
    if (header.wFormatTag == WAVE_FORMAT_PCM) waveFormat->cbSize = 0;

    switch (header.wFormatTag) {
        case 0:
        case WAVE_FORMAT_PCM:
        case WAVE_FORMAT_IEEE_FLOAT:
            compressed = FALSE;
            break;
        case WAVE_FORMAT_EXTENSIBLE:
            compressed = IsPlainSubtype(SubFormatOf(format)) ? FALSE : TRUE;
            break;
        default:
            compressed = TRUE;
            break;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CApoMediaType::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IAudioMediaType)) return E_NOINTERFACE;
    *ppv = static_cast<IAudioMediaType*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CApoMediaType::AddRef() { return static_cast<ULONG>(refCount.fetch_add(1) + 1); }

ULONG STDMETHODCALLTYPE CApoMediaType::Release() {
    const std::int32_t count = refCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CApoMediaType::IsCompressedFormat(BOOL* isCompressed) {
    if (isCompressed == nullptr) return E_INVALIDARG;
    *isCompressed = compressed;
    return S_OK;
}

const WAVEFORMATEX* STDMETHODCALLTYPE CApoMediaType::GetAudioFormat() { return waveFormat; }

HRESULT STDMETHODCALLTYPE CApoMediaType::GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) {
    if (format == nullptr) return E_POINTER;
    const WAVEFORMATEX header = HeaderOf(waveFormat);
    format->dwSamplesPerFrame = header.nChannels;
    format->dwBytesPerSampleContainer = header.wBitsPerSample / 8u;
    format->fFramesPerSecond = static_cast<FLOAT32>(header.nSamplesPerSec);
    if (header.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        WAVEFORMATEXTENSIBLE extensible;
        std::memcpy(&extensible, waveFormat, kExtensibleSize);
        format->guidFormatType = extensible.SubFormat;
        format->dwValidBitsPerSample = extensible.Samples.wValidBitsPerSample;
        format->dwChannelMask = extensible.dwChannelMask;
    } else {
        format->guidFormatType = kStandardSubtypeBase;
        format->guidFormatType.Data1 = header.wFormatTag;
        format->dwValidBitsPerSample = header.wBitsPerSample;
        format->dwChannelMask = 0;
    }
    if (rateOverride != 0.0f) format->fFramesPerSecond = rateOverride;
    return S_OK;
}

// Compares the header with zero fields as wildcards, then the bytes after it. The flags say how
// far the two formats agree: types, then header data, then the extra bytes.
HRESULT STDMETHODCALLTYPE CApoMediaType::IsEqual(IAudioMediaType* other, DWORD* flags) {
    if (flags != nullptr) *flags = 0;
    if (other == nullptr || flags == nullptr) return E_INVALIDARG;
    if (other == static_cast<IAudioMediaType*>(this)) {
        *flags = AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES | AUDIOMEDIATYPE_EQUAL_FORMAT_DATA |
                 AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
        return S_OK;
    }
    const WAVEFORMATEX* theirFormat = other->GetAudioFormat();
    if (theirFormat == nullptr) return S_FALSE;

    WAVEFORMATEX mine = HeaderOf(waveFormat);
    WAVEFORMATEX theirs = HeaderOf(theirFormat);
    ApplyWildcards(mine, &theirs);
    ApplyWildcards(theirs, &mine);
    if (mine.wFormatTag == WAVE_FORMAT_PCM) mine.cbSize = 0;
    if (theirs.wFormatTag == WAVE_FORMAT_PCM) theirs.cbSize = 0;

    if (mine.wFormatTag != theirs.wFormatTag || mine.cbSize != theirs.cbSize) return S_FALSE;
    if (mine.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        // Equal tags and sizes mean the other format claims its SubFormat too; its own declared
        // size is checked all the same before the field is read.
        if (DeclaredSize(HeaderOf(theirFormat)) < kExtensibleSize) return S_FALSE;
        if (!IsEqualGUID(SubFormatOf(waveFormat), SubFormatOf(theirFormat))) return S_FALSE;
    }

    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_TYPES;
    if (std::memcmp(&mine, &theirs, kHeaderSize) != 0) return S_FALSE;

    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_DATA;
    // The sizes come from the formats as they are, never from the wildcard copies, so that no
    // byte beyond what either side declares is compared.
    const UINT32 mySize = DeclaredSize(HeaderOf(waveFormat));
    const UINT32 theirSize = DeclaredSize(HeaderOf(theirFormat));
    if (mySize != theirSize) return S_FALSE;
    if (std::memcmp(reinterpret_cast<const BYTE*>(waveFormat) + kHeaderSize,
                    reinterpret_cast<const BYTE*>(theirFormat) + kHeaderSize, mySize - kHeaderSize) != 0)
        return S_FALSE;

    *flags |= AUDIOMEDIATYPE_EQUAL_FORMAT_USER_DATA;
    return S_OK;
}
