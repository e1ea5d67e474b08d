// CBaseApo: construction, the generic queries and the lock validation. The format queries are in
// format_negotiation.cpp and the real-time frame counts in base_apo_realtime.cpp.
#include "apo/base_apo.h"

#include <cstddef>
#include <cstring>

#include "apo/connections_overlap.h"

namespace {

// Size of a registration record with its whole interface list. The record itself has room for
// one identifier; a count of 0 still takes the plain record rather than wrapping below it.
std::size_t RegistrationSize(const APO_REG_PROPERTIES& record) {
    const std::size_t further = record.u32NumAPOInterfaces > 1 ? record.u32NumAPOInterfaces - 1 : 0;
    return sizeof(APO_REG_PROPERTIES) + further * sizeof(IID);
}

bool InRange(UINT32 value, UINT32 low, UINT32 high) { return value >= low && value <= high; }

// True when any element of a descriptor array is missing.
bool HasMissingDescriptor(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections) {
    for (UINT32 i = 0; i < count; ++i)
        if (connections[i] == nullptr) return true;
    return false;
}

void ReleaseSuggestion(IAudioMediaType** suggestion) {
    if (*suggestion != nullptr) (*suggestion)->Release();
    *suggestion = nullptr;
}

}  // namespace

CBaseApo::CBaseApo(const APO_REG_PROPERTIES* registration)
    : locked(false),
      initialized(false),
      registration(registration),
      cachedSamplesPerFrame(0),
      cachedBytesPerSampleContainer(0),
      cachedValidBitsPerSample(0),
      cachedFramesPerSecond(0.0f) {
    stateLock.Initialize();
}

CBaseApo::~CBaseApo() {
    stateLock.Delete();
}

HRESULT STDMETHODCALLTYPE CBaseApo::Reset() { return S_OK; }

// The effect host always supplies its own latency; the framework has none to report.
HRESULT STDMETHODCALLTYPE CBaseApo::GetLatency(HNSTIME* time) {
    if (time != nullptr) *time = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseApo::GetRegistrationProperties(APO_REG_PROPERTIES** props) {
    // A failure leaves *props as the caller had it.
    if (props == nullptr) return E_POINTER;
    const std::size_t size = RegistrationSize(*registration);
    void* block = CoTaskMemAlloc(size);
    if (block == nullptr) return E_OUTOFMEMORY;
    std::memcpy(block, registration, size);
    *props = static_cast<APO_REG_PROPERTIES*>(block);
    return S_OK;
}

// The effect host replaces the framework's initialization with its own.
HRESULT STDMETHODCALLTYPE CBaseApo::Initialize(UINT32, BYTE*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBaseApo::GetInputChannelCount(UINT32* channelCount) {
    if (!initialized) return APOERR_NOT_INITIALIZED;
    if (channelCount == nullptr) return E_POINTER;
    *channelCount = cachedSamplesPerFrame;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseApo::LockForProcess(UINT32 u32NumInputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                                   UINT32 u32NumOutputConnections,
                                                   APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    if (!stateLock.initialized) return E_OUTOFMEMORY;
    ObjectLockGuard guard(&stateLock);
    return ValidateLock(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                        ppOutputConnections);
}

HRESULT STDMETHODCALLTYPE CBaseApo::UnlockForProcess() {
    if (!stateLock.initialized) return E_OUTOFMEMORY;
    ObjectLockGuard guard(&stateLock);
    if (!locked) return APOERR_ALREADY_UNLOCKED;
    locked = false;
    return S_OK;
}

HRESULT CBaseApo::ValidateConnections(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32,
                                      APO_CONNECTION_DESCRIPTOR**) {
    return S_OK;
}

// The checks run in a fixed order and the first failure ends the call; callers tell faults apart
// by the code, so the order is part of the contract.
HRESULT CBaseApo::ValidateLock(UINT32 u32NumInputConnections,
                               APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                               UINT32 u32NumOutputConnections,
                               APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    if (locked) return APOERR_APO_LOCKED;
    if (u32NumInputConnections > 0 && (ppInputConnections == nullptr || ppInputConnections[0] == nullptr))
        return E_POINTER;
    if (u32NumOutputConnections > 0 &&
        (ppOutputConnections == nullptr || ppOutputConnections[0] == nullptr))
        return E_POINTER;
    if (!InRange(u32NumInputConnections, registration->u32MinInputConnections,
                 registration->u32MaxInputConnections) ||
        !InRange(u32NumOutputConnections, registration->u32MinOutputConnections,
                 registration->u32MaxOutputConnections))
        return APOERR_NUM_CONNECTIONS_INVALID;
    // Every later step reads all descriptors, so a gap further into either array is refused here
    // instead of being dereferenced.
    if (HasMissingDescriptor(u32NumInputConnections, ppInputConnections) ||
        HasMissingDescriptor(u32NumOutputConnections, ppOutputConnections))
        return E_POINTER;

    HRESULT hr = S_OK;
    if (u32NumInputConnections > 0) {
        hr = CacheFirstFormat(ppInputConnections[0]);
    } else if (u32NumOutputConnections > 0) {
        hr = CacheFirstFormat(ppOutputConnections[0]);
    }
    if (FAILED(hr)) return hr;

    hr = CrossCheckFormats(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                           ppOutputConnections);
    if (FAILED(hr)) return hr;
    hr = ValidateDescriptors(u32NumInputConnections, ppInputConnections);
    if (FAILED(hr)) return hr;
    hr = ValidateDescriptors(u32NumOutputConnections, ppOutputConnections);
    if (FAILED(hr)) return hr;

    if (u32NumInputConnections > 0 && u32NumOutputConnections > 0) {
        if (HasFlag(APO_FLAG_FRAMESPERSECOND_MUST_MATCH) &&
            ppInputConnections[0]->u32MaxFrameCount > ppOutputConnections[0]->u32MaxFrameCount)
            return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
        if (!HasFlag(APO_FLAG_INPLACE) &&
            ConnectionsOverlap(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                               ppOutputConnections))
            return APOERR_BUFFERS_OVERLAP;
    }

    hr = ValidateConnections(u32NumInputConnections, ppInputConnections, u32NumOutputConnections,
                             ppOutputConnections);
    if (FAILED(hr)) return hr;
    locked = true;
    return hr;
}

// Remembers the must-match values of the first connection; every other connection is compared
// with them. Values whose flag is clear keep what they held.
HRESULT CBaseApo::CacheFirstFormat(const APO_CONNECTION_DESCRIPTOR* first) {
    if (first->pFormat == nullptr) return E_POINTER;
    UNCOMPRESSEDAUDIOFORMAT format = {};
    const HRESULT hr = first->pFormat->GetUncompressedAudioFormat(&format);
    if (FAILED(hr)) return hr;
    if (HasFlag(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH)) cachedSamplesPerFrame = format.dwSamplesPerFrame;
    if (HasFlag(APO_FLAG_BITSPERSAMPLE_MUST_MATCH)) {
        cachedValidBitsPerSample = format.dwValidBitsPerSample;
        cachedBytesPerSampleContainer = format.dwBytesPerSampleContainer;
    }
    if (HasFlag(APO_FLAG_FRAMESPERSECOND_MUST_MATCH)) cachedFramesPerSecond = format.fFramesPerSecond;
    return S_OK;
}

// Asks the object's own (possibly overridden) format queries about every input/output pair, in
// both directions. Only an unchanged acceptance counts; a suggestion is a refusal here.
HRESULT CBaseApo::CrossCheckFormats(UINT32 u32NumInputConnections,
                                    APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                    UINT32 u32NumOutputConnections,
                                    APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    for (UINT32 i = 0; i < u32NumInputConnections; ++i) {
        IAudioMediaType* inputFormat = ppInputConnections[i]->pFormat;
        for (UINT32 o = 0; o < u32NumOutputConnections; ++o) {
            IAudioMediaType* outputFormat = ppOutputConnections[o]->pFormat;
            IAudioMediaType* suggestion = nullptr;
            HRESULT hr = IsOutputFormatSupported(inputFormat, outputFormat, &suggestion);
            ReleaseSuggestion(&suggestion);
            if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
            hr = IsInputFormatSupported(outputFormat, inputFormat, &suggestion);
            ReleaseSuggestion(&suggestion);
            if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
        }
    }
    return S_OK;
}

HRESULT CBaseApo::ValidateDescriptors(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections) const {
    for (UINT32 i = 0; i < count; ++i) {
        const APO_CONNECTION_DESCRIPTOR& connection = *connections[i];
        if (connection.u32Signature != APO_CONNECTION_DESCRIPTOR_SIGNATURE) return E_INVALIDARG;
        if (connection.pFormat == nullptr) return E_POINTER;
        UNCOMPRESSEDAUDIOFORMAT format = {};
        const HRESULT hr = connection.pFormat->GetUncompressedAudioFormat(&format);
        if (FAILED(hr)) return hr;
        if (!MatchesCachedFormat(format)) return APOERR_INVALID_CONNECTION_FORMAT;
    }
    return S_OK;
}

bool CBaseApo::MatchesCachedFormat(const UNCOMPRESSEDAUDIOFORMAT& format) const {
    if (HasFlag(APO_FLAG_SAMPLESPERFRAME_MUST_MATCH) && format.dwSamplesPerFrame != cachedSamplesPerFrame)
        return false;
    if (HasFlag(APO_FLAG_BITSPERSAMPLE_MUST_MATCH) &&
        (format.dwValidBitsPerSample != cachedValidBitsPerSample ||
         format.dwBytesPerSampleContainer != cachedBytesPerSampleContainer))
        return false;
    // Written as a negated equality so that a NaN on either side never matches.
    if (HasFlag(APO_FLAG_FRAMESPERSECOND_MUST_MATCH) && !(format.fFramesPerSecond == cachedFramesPerSecond))
        return false;
    return true;
}

bool CBaseApo::HasFlag(UINT32 flag) const { return (static_cast<UINT32>(registration->Flags) & flag) != 0; }
