// CApoMediaType: the module's own IAudioMediaType, a reference-counted holder of one wave format.
// The format queries create one whenever they suggest a format other than the one proposed; the
// receiver owns the reference it gets.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

class CApoMediaType : public IAudioMediaType {
public:
    CApoMediaType(const CApoMediaType&) = delete;
    CApoMediaType& operator=(const CApoMediaType&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IAudioMediaType
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType* other, DWORD* flags) override;
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override;
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* format) override;

private:
    CApoMediaType() = default;
    // Destroyed only by the Release that drops the last reference, or by a failing factory.
    virtual ~CApoMediaType();

    // Takes a copy of `format`, `size` bytes long; only called while the object is being created.
    HRESULT SetWaveFormat(const WAVEFORMATEX* format, UINT32 size);

    friend HRESULT CreateMediaTypeFromWaveFormat(const WAVEFORMATEX* format, UINT32 size, FLOAT32 rate,
                                                 IAudioMediaType** mediaType);

    std::atomic<std::int32_t> refCount{0};
    BOOL compressed = FALSE;
    // An owned block of 18 bytes for WAVE_FORMAT_PCM, else of 18 + cbSize bytes.
    WAVEFORMATEX* waveFormat = nullptr;
    // When not 0.0, reported as fFramesPerSecond instead of nSamplesPerSec.
    FLOAT32 rateOverride = 0.0f;
};

// A media type describing `format`; the exact float frame rate travels as the rate override. The
// plain 18-byte form is used for mono and stereo PCM or float without padding bits, the
// extensible form for everything else.
HRESULT CreateMediaTypeFromUncompressedFormat(const UNCOMPRESSEDAUDIOFORMAT* format,
                                              IAudioMediaType** mediaType);

// A media type holding a copy of the `size`-byte wave format, with `rate` as the rate override
// (0.0 for none). Formats that are too short for what they declare, or that fail
// IsValidWaveFormat, are refused with E_INVALIDARG.
HRESULT CreateMediaTypeFromWaveFormat(const WAVEFORMATEX* format, UINT32 size, FLOAT32 rate,
                                      IAudioMediaType** mediaType);

// The format tag a WAVE_FORMAT_EXTENSIBLE format stands for when its SubFormat is one of the
// standard subtypes ({XXXXXXXX-0000-0010-8000-00AA00389B71} with the upper 16 bits of the first
// field zero), 0 for any other extensible format; wFormatTag for every other format. Reads the
// SubFormat only when cbSize says it is there.
WORD EffectiveFormatTag(const WAVEFORMATEX* format);

// The consistency rules for PCM and float formats and for the extensible header. `format` must
// hold the 18 + cbSize bytes it declares.
bool IsValidWaveFormat(const WAVEFORMATEX* format);
