// CBaseApo's part of format negotiation: the framework's sample format, the channel and rate
// ranges, and the must-match rules of the registration flags. Suggestions are CApoMediaType
// objects owned by the caller.
#include "apo/base_apo.h"
#include "apo/media_type.h"

namespace {

constexpr DWORD kMinSamplesPerFrame = 1;
constexpr DWORD kMaxSamplesPerFrame = 4096;
constexpr DWORD kBytesPerSampleContainer = 4;
constexpr DWORD kValidBitsPerSample = 32;
constexpr FLOAT32 kMinFramesPerSecond = 10.0f;
constexpr FLOAT32 kMaxFramesPerSecond = 384000.0f;

// Applies the must-match flags to the adjusted request; true when any of them changed it.
bool MatchOpposite(UINT32 flags, const UNCOMPRESSEDAUDIOFORMAT& opposite, UNCOMPRESSEDAUDIOFORMAT* request) {
    bool changed = false;
    if ((flags & APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) != 0 &&
        request->dwSamplesPerFrame != opposite.dwSamplesPerFrame) {
        request->dwSamplesPerFrame = opposite.dwSamplesPerFrame;
        request->dwChannelMask = opposite.dwChannelMask;
        changed = true;
    }
    if ((flags & APO_FLAG_BITSPERSAMPLE_MUST_MATCH) != 0 &&
        (request->dwValidBitsPerSample != opposite.dwValidBitsPerSample ||
         request->dwBytesPerSampleContainer != opposite.dwBytesPerSampleContainer)) {
        request->dwValidBitsPerSample = opposite.dwValidBitsPerSample;
        request->dwBytesPerSampleContainer = opposite.dwBytesPerSampleContainer;
        changed = true;
    }
    // A negated equality, so that a NaN on either side counts as different.
    if ((flags & APO_FLAG_FRAMESPERSECOND_MUST_MATCH) != 0 &&
        !(request->fFramesPerSecond == opposite.fFramesPerSecond)) {
        request->fFramesPerSecond = opposite.fFramesPerSecond;
        changed = true;
    }
    return changed;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CBaseApo::IsInputFormatSupported(IAudioMediaType* opposite,
                                                           IAudioMediaType* requested,
                                                           IAudioMediaType** supported) {
    return CheckFormatSupport(opposite, requested, supported);
}

HRESULT STDMETHODCALLTYPE CBaseApo::IsOutputFormatSupported(IAudioMediaType* opposite,
                                                            IAudioMediaType* requested,
                                                            IAudioMediaType** supported) {
    return CheckFormatSupport(opposite, requested, supported);
}

// The opposite side must be acceptable as it is; the requested side may be adjusted, and then
// the adjusted form is offered as a suggestion.
HRESULT CBaseApo::CheckFormatSupport(IAudioMediaType* opposite, IAudioMediaType* requested,
                                     IAudioMediaType** supported) {
    if (supported != nullptr) *supported = nullptr;
    if (requested == nullptr || supported == nullptr) return E_POINTER;

    UNCOMPRESSEDAUDIOFORMAT oppositeFormat = {};
    HRESULT hr = S_OK;
    if (opposite != nullptr) {
        hr = opposite->GetUncompressedAudioFormat(&oppositeFormat);
        if (FAILED(hr)) return hr;
        hr = AdjustToSupportedFormat(&oppositeFormat, true);
        if (FAILED(hr)) return hr;
        if (hr == S_FALSE) return APOERR_FORMAT_NOT_SUPPORTED;
    }

    UNCOMPRESSEDAUDIOFORMAT requestFormat = {};
    hr = requested->GetUncompressedAudioFormat(&requestFormat);
    if (FAILED(hr)) return hr;
    hr = AdjustToSupportedFormat(&requestFormat, false);
    if (FAILED(hr)) return hr;
    bool changed = hr == S_FALSE;
    if (opposite != nullptr && MatchOpposite(registration->Flags, oppositeFormat, &requestFormat))
        changed = true;

    if (!changed) {
        requested->AddRef();
        *supported = requested;
        return S_OK;
    }
    hr = CreateMediaTypeFromUncompressedFormat(&requestFormat, supported);
    if (FAILED(hr)) return hr;
    return S_FALSE;
}

// Moves each field the framework cares about to the nearest supported value. The channel mask is
// left as it is: layouts are the derived class's business.
HRESULT CBaseApo::AdjustToSupportedFormat(UNCOMPRESSEDAUDIOFORMAT* format, bool) {
    if (format == nullptr) return E_POINTER;
    bool changed = false;
    if (!IsEqualGUID(format->guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)) {
        format->guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        changed = true;
    }
    if (format->dwSamplesPerFrame < kMinSamplesPerFrame) {
        format->dwSamplesPerFrame = kMinSamplesPerFrame;
        changed = true;
    } else if (format->dwSamplesPerFrame > kMaxSamplesPerFrame) {
        format->dwSamplesPerFrame = kMaxSamplesPerFrame;
        changed = true;
    }
    if (format->dwBytesPerSampleContainer != kBytesPerSampleContainer) {
        format->dwBytesPerSampleContainer = kBytesPerSampleContainer;
        changed = true;
    }
    if (format->dwValidBitsPerSample != kValidBitsPerSample) {
        format->dwValidBitsPerSample = kValidBitsPerSample;
        changed = true;
    }
    if (format->fFramesPerSecond < kMinFramesPerSecond) {
        format->fFramesPerSecond = kMinFramesPerSecond;
        changed = true;
    } else if (format->fFramesPerSecond > kMaxFramesPerSecond) {
        format->fFramesPerSecond = kMaxFramesPerSecond;
        changed = true;
    }
    return changed ? S_FALSE : S_OK;
}
