#include "lfx/format_rules.h"

#include "lfx/channel_map.h"

namespace {

enum class Side { Input, Output };

// The layouts the chain takes on either side when the other side is not known.
bool IsSupportedLayout(DWORD mask) {
    switch (mask) {
        case kLayoutStereo:
        case kLayoutQuad:
        case kLayout5Point1:
        case kLayoutSurround:
        case kLayout7Point1:
            return true;
        default:
            return false;
    }
}

bool Contains(DWORD mask, DWORD positions) { return (mask & positions) == positions; }

// The pairs the remixers can connect: a stereo output takes any input with the front pair; the
// quad, 5.1 and 7.1 outputs take stereo or any input with the front pair and center.
bool IsSupportedLayoutPair(DWORD inputMask, DWORD outputMask) {
    constexpr DWORD kFrontPair = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    constexpr DWORD kFrontThree = kFrontPair | SPEAKER_FRONT_CENTER;
    switch (outputMask) {
        case kLayoutStereo:
            return Contains(inputMask, kFrontPair);
        case kLayoutQuad:
        case kLayout5Point1:
        case kLayout7Point1:
            return inputMask == kLayoutStereo || Contains(inputMask, kFrontThree);
        default:
            return false;
    }
}

bool IsInputRate(FLOAT32 rate) { return rate == 44100.0f || rate == 48000.0f; }

// The output side takes the framework's whole range. Written so that a NaN, which the framework's
// clamping lets through unchanged, fails.
bool IsOutputRate(FLOAT32 rate) { return rate >= 10.0f && rate <= 384000.0f; }

bool IsFloat(const UNCOMPRESSEDAUDIOFORMAT& format) {
    return IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) != 0;
}

bool SameSampleFormat(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b) {
    return a.dwValidBitsPerSample == b.dwValidBitsPerSample && a.fFramesPerSecond == b.fFramesPerSecond &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           IsEqualGUID(a.guidFormatType, b.guidFormatType) != 0;
}

// The host's tests on the copies, once the framework has accepted the request unchanged.
bool PassesHostRules(Side side, const UNCOMPRESSEDAUDIOFORMAT* opposite, const UNCOMPRESSEDAUDIOFORMAT& request) {
    const bool input = side == Side::Input;
    if (opposite != nullptr) {
        if (!SameSampleFormat(*opposite, request) || !IsFloat(*opposite)) return false;
        if (input && !IsInputRate(opposite->fFramesPerSecond)) return false;
    }
    if (!IsFloat(request)) return false;
    if (input ? !IsInputRate(request.fFramesPerSecond) : !IsOutputRate(request.fFramesPerSecond)) return false;
    if (opposite == nullptr) return IsSupportedLayout(request.dwChannelMask);
    return input ? IsSupportedLayoutPair(request.dwChannelMask, opposite->dwChannelMask)
                 : IsSupportedLayoutPair(opposite->dwChannelMask, request.dwChannelMask);
}

// A copy of a media type's description; left zero (which no rule accepts) when it cannot be
// read, since the framework's check reports that failure itself.
UNCOMPRESSEDAUDIOFORMAT CopyOf(IAudioMediaType* mediaType) {
    UNCOMPRESSEDAUDIOFORMAT format = {};
    if (mediaType != nullptr && FAILED(mediaType->GetUncompressedAudioFormat(&format))) format = {};
    return format;
}

HRESULT CheckHostFormat(Side side, CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
                        IAudioMediaType** supported) {
    if (apo == nullptr) {
        if (supported != nullptr) *supported = nullptr;
        return E_POINTER;
    }
    UNCOMPRESSEDAUDIOFORMAT oppositeCopy = CopyOf(opposite);
    UNCOMPRESSEDAUDIOFORMAT requestCopy = CopyOf(requested);
    const HRESULT hr = apo->CheckFormatSupport(opposite, requested, supported);
    ApplyDefaultChannelMask(&oppositeCopy);
    ApplyDefaultChannelMask(&requestCopy);
    // A suggestion from the framework goes back as it is; the host's rules judge only formats the
    // framework takes unchanged.
    if (hr != S_OK) return hr;
    if (PassesHostRules(side, opposite != nullptr ? &oppositeCopy : nullptr, requestCopy)) return S_OK;
    (*supported)->Release();
    *supported = nullptr;
    return APOERR_FORMAT_NOT_SUPPORTED;
}

}  // namespace

HRESULT LfxIsInputFormatSupported(CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
                                  IAudioMediaType** supported) {
    return CheckHostFormat(Side::Input, apo, opposite, requested, supported);
}

HRESULT LfxIsOutputFormatSupported(CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
                                   IAudioMediaType** supported) {
    return CheckHostFormat(Side::Output, apo, opposite, requested, supported);
}
