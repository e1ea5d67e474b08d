/*
 * Registers a class object whose enumerators all act on one FakeDeviceEnumerators: they log to it,
 * follow its config and share its single client slot. Registering fills the slot, unregistering
 * empties it, and Notify calls the client it holds. Enumerators keep a plain pointer to that
 * owner, so it must outlive them.
 */
#include "tests/support/fake_device_enumerator.h"

#include "tests/support/fake_class_factory.h"
#include "tools/com_object.h"

#include <cstdio>
#include <string>

namespace {

std::string PointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

class FakeEnumerator final : public lfxhost::ComObject<IMMDeviceEnumerator, IID_IMMDeviceEnumerator> {
public:
    explicit FakeEnumerator(FakeDeviceEnumerators* owner) : owner_(owner) { ++owner_->live_; }
    // Destroyed by the last Release, which the log shows.
    ~FakeEnumerator() override {
        // Logged before the count drops, so a test that sees LiveObjects() reach 0 also finds this
        // entry.
        owner_->log_->Add("enumerator destroyed");
        --owner_->live_;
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
        if (owner_->config_.touchClientOnUnregister) {
            client->AddRef();
            client->Release();
        }
        // Empties the slot only if it still holds this client: after Register(A) and Register(B),
        // Unregister(A) leaves B in place. The answer is S_OK either way.
        IMMNotificationClient* expected = client;
        owner_->client_.compare_exchange_strong(expected, nullptr);
        return S_OK;
    }

private:
    FakeDeviceEnumerators* owner_;
};

}  // namespace

FakeDeviceEnumerators::FakeDeviceEnumerators(CallLog* log) : log_(log) {
    cookie_ = RegisterFakeClass(CLSID_MMDeviceEnumerator, [this](REFIID riid, void** ppv) {
        log_->Add("enumerator created");
        if (FAILED(config_.createResult)) return config_.createResult;
        auto* enumerator = new FakeEnumerator(this);
        const HRESULT hr = enumerator->QueryInterface(riid, ppv);
        // Drops the creating reference whether or not the query succeeded: on success the caller's
        // reference keeps the object alive, on failure this destroys it.
        enumerator->Release();
        return hr;
    });
}

FakeDeviceEnumerators::~FakeDeviceEnumerators() { CoRevokeClassObject(cookie_); }

HRESULT FakeDeviceEnumerators::Notify(const PROPERTYKEY& key) {
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // unregisters in between.
    IMMNotificationClient* client = client_.load();
    if (client == nullptr) return E_FAIL;
    return client->OnPropertyValueChanged(WIDE("{0.0.0.00000000}.{fake-endpoint}"), key);
}
