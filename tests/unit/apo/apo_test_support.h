// Helpers shared by the APO framework tests: format builders, an owning media type reference, a
// scriptable fake media type and a minimal CBaseApo subclass.
#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include "apo/base_apo.h"
#include "apo/media_type.h"
#include "apo/registration.h"
#include "lfx/lfx_apo_registration.h"
#include "lfx/module_identity.h"
#include "platform/platform.h"
#include "tests/support/float_format.h"
#include "tools/com_ptr.h"

namespace apo_test {

inline UNCOMPRESSEDAUDIOFORMAT Format(REFGUID type, DWORD channels, DWORD bytes, DWORD validBits, FLOAT32 rate,
                                      DWORD mask) {
    UNCOMPRESSEDAUDIOFORMAT format;
    format.guidFormatType = type;
    format.dwSamplesPerFrame = channels;
    format.dwBytesPerSampleContainer = bytes;
    format.dwValidBitsPerSample = validBits;
    format.fFramesPerSecond = rate;
    format.dwChannelMask = mask;
    return format;
}

// Channels first and the mask last, 0 unless given: most of these tests state a channel count only.
inline UNCOMPRESSEDAUDIOFORMAT FloatFormat(DWORD channels, FLOAT32 rate, DWORD mask = 0) {
    return test_support::FloatFormatWithChannels(channels, mask, rate);
}

inline UNCOMPRESSEDAUDIOFORMAT Pcm16Format(DWORD channels, FLOAT32 rate, DWORD mask = 0) {
    return Format(KSDATAFORMAT_SUBTYPE_PCM, channels, 2, 16, rate, mask);
}

// Bitwise equality, so that NaN rates compare as the same value.
inline bool SameBits(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Owns one reference to a media type (the tool's owning pointer), made from a description.
class TypeRef : public lfxhost::ComPtr<IAudioMediaType> {
public:
    TypeRef() = default;
    explicit TypeRef(const UNCOMPRESSEDAUDIOFORMAT& format) {
        CreateMediaTypeFromUncompressedFormat(&format, Receive());
    }
    IAudioMediaType** out() { return Receive(); }
    UNCOMPRESSEDAUDIOFORMAT Description() const {
        UNCOMPRESSEDAUDIOFORMAT format = {};
        get()->GetUncompressedAudioFormat(&format);
        return format;
    }
};

// A media type of the test's own: it answers a fixed description (or a fixed error) and, when
// given bytes, hands out exactly that many as its wave format. Lives on the stack; the count only
// shows what others took and gave back.
class FakeMediaType : public IAudioMediaType {
public:
    FakeMediaType() = default;
    explicit FakeMediaType(const UNCOMPRESSEDAUDIOFORMAT& format) : format(format) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_INVALIDARG;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IAudioMediaType)) return E_NOINTERFACE;
        *ppv = static_cast<IAudioMediaType*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refCount); }
    HRESULT STDMETHODCALLTYPE IsCompressedFormat(BOOL* compressed) override {
        if (compressed == nullptr) return E_INVALIDARG;
        *compressed = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEqual(IAudioMediaType*, DWORD* flags) override {
        if (flags != nullptr) *flags = 0;
        return E_NOTIMPL;
    }
    const WAVEFORMATEX* STDMETHODCALLTYPE GetAudioFormat() override {
        return bytes.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(bytes.data());
    }
    HRESULT STDMETHODCALLTYPE GetUncompressedAudioFormat(UNCOMPRESSEDAUDIOFORMAT* out) override {
        ++queries;
        if (FAILED(queryResult)) return queryResult;
        *out = format;
        return S_OK;
    }

    UNCOMPRESSEDAUDIOFORMAT format = {};
    HRESULT queryResult = S_OK;
    std::vector<BYTE> bytes;
    std::atomic<int> refCount{1};
    int queries = 0;
};

// The smallest complete APO on the framework: the COM identity is a stub (objects live on the
// stack), processing does nothing, and ValidateConnections answers what the test sets.
class TestApo : public CBaseApo {
public:
    explicit TestApo(const APO_REG_PROPERTIES* registration) : CBaseApo(registration) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        if (ppv != nullptr) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE APOProcess(UINT32, APO_CONNECTION_PROPERTY**, UINT32, APO_CONNECTION_PROPERTY**) override {}
    HRESULT ValidateConnections(UINT32, APO_CONNECTION_DESCRIPTOR**, UINT32, APO_CONNECTION_DESCRIPTOR**) override {
        ++validateCalls;
        return validateResult;
    }

    bool IsLocked() const { return locked; }
    void SetInitialized() { initialized = true; }
    UINT32 CachedSamplesPerFrame() const { return cachedSamplesPerFrame; }
    UINT32 CachedBytesPerSampleContainer() const { return cachedBytesPerSampleContainer; }
    UINT32 CachedValidBitsPerSample() const { return cachedValidBitsPerSample; }
    FLOAT32 CachedFramesPerSecond() const { return cachedFramesPerSecond; }

    HRESULT validateResult = S_OK;
    int validateCalls = 0;
};

// A record with the given flags and connection limits, the rest as the effect host's.
inline CRegApoProperties Registration(UINT32 flags, UINT32 minIn, UINT32 maxIn, UINT32 minOut, UINT32 maxOut) {
    return CRegApoProperties(CLSID_ZAVOLFX, WIDE("Test APO"), WIDE("Test"), 1, 0, IID_IZAVOLFX,
                             static_cast<APO_FLAG>(flags), minIn, maxIn, minOut, maxOut, 0xFFFFFFFFu);
}

}  // namespace apo_test
