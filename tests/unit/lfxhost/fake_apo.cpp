/*
 * Builds, through a class factory, an in-process audio object that delays and copies float samples
 * and logs each step it goes through. One configuration and one record, both global to this code,
 * tie the parts together: the caller sets the first before a run and reads the second afterwards.
 * Processing takes its channel counts from the formats stored in the record by LockForProcess, and
 * notifications read the property store taken at Initialize, so those calls must come first.
 * Creating an object starts the record afresh, while the configuration stays until the next Reset.
 */
#include "fake_apo.h"

#include <atomic>
#include <deque>

#include "tests/support/fake_class_factory.h"
#include "tools/audio_format.h"
#include "tools/com_object.h"
#include "tools/host/media_type.h"
#include "tools/property_keys.h"

namespace fakeapo {

const CLSID kClsid = {0x5EC0F2A1, 0x0B7E, 0x4C55, {0x9A, 0x10, 0x3D, 0x62, 0x11, 0x7B, 0x40, 0x2E}};

namespace {

Config config;
Record record;

bool IsAcceptedRate(FLOAT32 rate) { return rate == 44100.0f || rate == 48000.0f; }

// A null type gives an all-zero format. Its rate and channel mask match no accepted value, so both
// format checks refuse it before Answer could use the null pointer.
UNCOMPRESSEDAUDIOFORMAT FormatOf(IAudioMediaType* type) {
    UNCOMPRESSEDAUDIOFORMAT format{};
    if (type != nullptr) type->GetUncompressedAudioFormat(&format);
    return format;
}

// Expects the caller to have set `*out` to null already. On S_OK the requested type itself is
// handed back with a reference that the receiver must release.
HRESULT Answer(HRESULT hr, IAudioMediaType* requested, IAudioMediaType** out) {
    if (hr == S_OK) {
        requested->AddRef();
        *out = requested;
    }
    return hr;
}

using lfxhost::Implements;

class FakeApo final
    : public lfxhost::ComObjectOf<Implements<IAudioProcessingObject, IID_IAudioProcessingObject>,
                                  Implements<IAudioProcessingObjectRT, IID_IAudioProcessingObjectRT>,
                                  Implements<IAudioProcessingObjectConfiguration,
                                             IID_IAudioProcessingObjectConfiguration>,
                                  Implements<IMMNotificationClient, IID_IMMNotificationClient>> {
public:
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* time) override {
        *time = static_cast<HNSTIME>(config.latencyFrames * 1e7 / record.inputFormat.fFramesPerSecond);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 size, BYTE* data) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                     IAudioMediaType** out) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                      IAudioMediaType** out) override;
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32*) override { return E_NOTIMPL; }

    void STDMETHODCALLTYPE APOProcess(UINT32, APO_CONNECTION_PROPERTY** inputs, UINT32,
                                      APO_CONNECTION_PROPERTY** outputs) override;
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 frames) override { return frames; }
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 frames) override { return frames; }

    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32, APO_CONNECTION_DESCRIPTOR** inputs, UINT32,
                                             APO_CONNECTION_DESCRIPTOR** outputs) override {
        // This copies the structs only, so pointers inside them, such as pFormat, are kept without
        // a reference. The formats are read out below while the types are still there.
        record.input = *inputs[0];
        record.output = *outputs[0];
        record.inputFormat = FormatOf(inputs[0]->pFormat);
        record.outputFormat = FormatOf(outputs[0]->pFormat);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override {
        record.unlocked = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) override {
        // The three lists grow together, so one index describes one notification. The position is
        // the number of frames in finished APOProcess calls: 960 after two periods of 480.
        record.notificationPositions.push_back(position_);
        record.notificationValues.push_back(ReadUInt32(key));
        record.notificationThreads.push_back(std::this_thread::get_id());
        return S_OK;
    }

private:
    ~FakeApo() {
        // Unregistering needs the enumerator, and a notification needs the store, so the callback
        // goes first and the store last. Either pointer may still be null if Initialize failed or
        // never ran.
        if (enumerator_ != nullptr) {
            enumerator_->UnregisterEndpointNotificationCallback(this);
            enumerator_->Release();
        }
        if (store_ != nullptr) store_->Release();
        record.destroyed = true;
    }

    UINT32 ReadUInt32(const PROPERTYKEY& key) {
        PROPVARIANT value;
        PropVariantInit(&value);
        // ~0u stands for a failed read and for a value of another type than VT_UI4.
        UINT32 result = ~0u;
        if (SUCCEEDED(store_->GetValue(key, &value)) && value.vt == VT_UI4) result = value.ulVal;
        PropVariantClear(&value);
        return result;
    }

    IPropertyStore* store_ = nullptr;
    IMMDeviceEnumerator* enumerator_ = nullptr;
    // Interleaved input samples; between frames it holds exactly latencyFrames whole frames, so
    // its front is always channel 0.
    std::deque<float> delay_;
    std::uint64_t position_ = 0;
    int calls_ = 0;
};

HRESULT FakeApo::Initialize(UINT32 size, BYTE* data) {
    // Stored before the check, so a refused size is recorded too.
    record.initializeSize = size;
    if (size != sizeof(APOInitSystemEffects) || data == nullptr) return E_INVALIDARG;
    const auto* init = reinterpret_cast<const APOInitSystemEffects*>(data);
    store_ = init->pAPOSystemEffectsProperties;
    // The reference keeps the store usable for notifications long after this call; the destructor
    // gives it back, also when a later step here fails.
    store_->AddRef();
    record.multiOutEnableAtInitialize = ReadUInt32(lfxhost::FindSettingKey("PKEY_Lfx_MultiOutEnable")->key);
    HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                  reinterpret_cast<void**>(&enumerator_));
    if (FAILED(hr)) return hr;
    hr = enumerator_->RegisterEndpointNotificationCallback(this);
    record.registeredClient = SUCCEEDED(hr);
    return hr;
}

// Float at 44100 or 48000 Hz is taken; PCM is answered with a float suggestion.
HRESULT FakeApo::IsInputFormatSupported(IAudioMediaType*, IAudioMediaType* requested, IAudioMediaType** out) {
    *out = nullptr;
    const UNCOMPRESSEDAUDIOFORMAT format = FormatOf(requested);
    if (IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_PCM)) {
        // Channels, mask and rate are carried over as they are; the rate is checked only when the
        // suggestion is itself requested.
        const UNCOMPRESSEDAUDIOFORMAT suggestion =
            lfxhost::FloatFormat(format.dwSamplesPerFrame, format.dwChannelMask, format.fFramesPerSecond);
        return FAILED(lfxhost::CreateMediaType(suggestion, out)) ? E_OUTOFMEMORY : S_FALSE;
    }
    const bool accepted = lfxhost::IsFloat32(format) && IsAcceptedRate(format.fFramesPerSecond);
    return Answer(accepted ? S_OK : APOERR_FORMAT_NOT_SUPPORTED, requested, out);
}

// Stereo and 5.1 at the input's rate.
HRESULT FakeApo::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested, IAudioMediaType** out) {
    *out = nullptr;
    const UNCOMPRESSEDAUDIOFORMAT format = FormatOf(requested);
    const bool layout = format.dwChannelMask == KSAUDIO_SPEAKER_STEREO || format.dwChannelMask == KSAUDIO_SPEAKER_5POINT1;
    // Without an opposite type there is no rate to match, and any rate passes.
    const bool accepted = lfxhost::IsFloat32(format) && layout &&
                          (opposite == nullptr || FormatOf(opposite).fFramesPerSecond == format.fFramesPerSecond);
    return Answer(accepted ? S_OK : APOERR_FORMAT_NOT_SUPPORTED, requested, out);
}

// Output channel c is input channel c delayed by the latency; channels beyond the input's are 0.
void FakeApo::APOProcess(UINT32, APO_CONNECTION_PROPERTY** inputs, UINT32, APO_CONNECTION_PROPERTY** outputs) {
    const UINT32 frames = inputs[0]->u32ValidFrameCount;
    const DWORD inChannels = record.inputFormat.dwSamplesPerFrame;
    const DWORD outChannels = record.outputFormat.dwSamplesPerFrame;
    const auto* in = reinterpret_cast<const float*>(inputs[0]->pBuffer);
    auto* out = reinterpret_cast<float*>(outputs[0]->pBuffer);
    if (delay_.empty()) delay_.assign(static_cast<std::size_t>(config.latencyFrames) * inChannels, 0.0f);
    for (UINT32 j = 0; j < frames; ++j) {
        // Pushing before reading makes the delay exact, even at zero latency. With latency 2 and
        // mono input 1, 2, 3, the queue reads 0, 0, 1 at the first frame and 1, 2, 3 at the third,
        // which outputs 1.
        for (DWORD c = 0; c < inChannels; ++c) delay_.push_back(in[j * inChannels + c]);
        // Counted over all calls: with 100 start-up frames and 96 already processed, the frame at
        // j = 4 is the first audible one. Input heard during the start still enters the delay.
        const bool starting = position_ + j < config.startUpFrames;
        for (DWORD c = 0; c < outChannels; ++c) {
            out[j * outChannels + c] = c < inChannels && !starting ? delay_[c] : 0.0f;
        }
        // Removes one input frame whatever the output's channel count, or the channels would drift
        // out of place.
        for (DWORD c = 0; c < inChannels; ++c) delay_.pop_front();
    }
    record.periods.push_back(frames);
    position_ += frames;
    outputs[0]->u32ValidFrameCount = frames;
    const int call = calls_++;
    // Calls count from 0, so -1 never matches. If both settings name the same call, invalid wins.
    outputs[0]->u32BufferFlags = call == config.invalidOutputCall  ? BUFFER_INVALID
                                 : call == config.silentOutputCall ? BUFFER_SILENT
                                                                   : BUFFER_VALID;
}

// The record is of the last object created: a run may create a probe object before its own.
HRESULT CreateFakeApo(REFIID riid, void** ppv) {
    record = Record();
    auto* apo = new FakeApo();
    const HRESULT hr = apo->QueryInterface(riid, ppv);
    // Drops the creation reference: the caller's interface pointer now owns the object, and a
    // failed query destroys it.
    apo->Release();
    return hr;
}

}  // namespace

void Reset(const Config& newConfig) {
    // Objects read the configuration as they run, so this also affects one that is still alive.
    config = newConfig;
    record = Record();
}

// Refers to the live record, which the next creation or Reset overwrites; copy it to compare runs.
const Record& LastRecord() { return record; }

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (!IsEqualGUID(clsid, kClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new FakeClassFactory(&CreateFakeApo);
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

}  // namespace fakeapo
