#include "tests/support/fake_device_enumerator.h"

#include <cstdio>
#include <string>

namespace {

std::string PointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

class FakeEnumerator final : public IMMDeviceEnumerator {
public:
    explicit FakeEnumerator(FakeDeviceEnumerators* owner) : owner_(owner) { ++owner_->live_; }
    ~FakeEnumerator() { --owner_->live_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IMMDeviceEnumerator)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IMMDeviceEnumerator*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --count_;
        if (left == 0) {
            owner_->log_->Add("enumerator destroyed");
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        owner_->log_->Add("Register(" + PointerText(client) + ")");
        if (FAILED(owner_->config_.registerResult)) return owner_->config_.registerResult;
        owner_->client_.store(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        owner_->log_->Add("Unregister(" + PointerText(client) + ")");
        IMMNotificationClient* expected = client;
        owner_->client_.compare_exchange_strong(expected, nullptr);
        return S_OK;
    }

private:
    FakeDeviceEnumerators* owner_;
    std::atomic<long> count_{1};
};

class EnumeratorFactory final : public IClassFactory {
public:
    explicit EnumeratorFactory(FakeDeviceEnumerators* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --count_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        owner_->log_->Add("enumerator created");
        if (FAILED(owner_->config_.createResult)) return owner_->config_.createResult;
        auto* enumerator = new FakeEnumerator(owner_);
        const HRESULT hr = enumerator->QueryInterface(riid, ppv);
        enumerator->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    FakeDeviceEnumerators* owner_;
    std::atomic<long> count_{1};
};

}  // namespace

FakeDeviceEnumerators::FakeDeviceEnumerators(CallLog* log) : log_(log) {
    auto* factory = new EnumeratorFactory(this);
    CoRegisterClassObject(CLSID_MMDeviceEnumerator, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    factory->Release();
}

FakeDeviceEnumerators::~FakeDeviceEnumerators() { CoRevokeClassObject(cookie_); }

HRESULT FakeDeviceEnumerators::Notify(const PROPERTYKEY& key) {
    IMMNotificationClient* client = client_.load();
    if (client == nullptr) return E_FAIL;
    return client->OnPropertyValueChanged(WIDE("{0.0.0.00000000}.{fake-endpoint}"), key);
}
