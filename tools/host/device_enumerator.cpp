/*
 * Takes the place of the system's device enumerator inside this process.
 * DeviceEnumeratorRegistration registers a class factory under CLSID_MMDeviceEnumerator, and the
 * factory makes enumerators that offer no devices but do accept notification clients. Factory and
 * enumerators share one EndpointNotifications, whose mutex guards the client list;
 * NotifyPropertyValueChanged then calls the clients on that list.
 */
#include "tools/host/device_enumerator.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "tools/com_object.h"

namespace lfxhost {

// Has the two-part shape of a system endpoint id, but the second part is no GUID. Clients receive
// it with each property change.
const WCHAR kOfflineEndpointId[] = WIDE("{0.0.0.00000000}.{lfxhost-offline-endpoint}");

namespace {

// One enumerator object. Each holds the shared client list, so a client list outlives every
// enumerator the APO still holds.
class DeviceEnumerator final : public ComObject<IMMDeviceEnumerator, IID_IMMDeviceEnumerator> {
public:
    explicit DeviceEnumerator(std::shared_ptr<EndpointNotifications> notifications)
        : notifications_(std::move(notifications)) {}

    // An offline run has no devices to enumerate.
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection** devices) override {
        // COM callers expect an out pointer to be null after a failure, so it is cleared here and
        // in the two methods below.
        if (devices != nullptr) *devices = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** endpoint) override {
        if (endpoint != nullptr) *endpoint = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice** device) override {
        if (device != nullptr) *device = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        return notifications_->Register(client);
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        // Without this check a null client would get E_INVALIDARG from the list search, not
        // E_POINTER.
        if (client == nullptr) return E_POINTER;
        return notifications_->Unregister(client);
    }

private:
    // Private, so that the reference count alone ends the object's life.
    ~DeviceEnumerator() = default;

    std::shared_ptr<EndpointNotifications> notifications_;
};

class DeviceEnumeratorFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    explicit DeviceEnumeratorFactory(std::shared_ptr<EndpointNotifications> notifications)
        : notifications_(std::move(notifications)) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // An exception must not cross a COM call, so a failed allocation comes back as null and
        // becomes E_OUTOFMEMORY.
        auto* enumerator = new (std::nothrow) DeviceEnumerator(notifications_);
        if (enumerator == nullptr) return E_OUTOFMEMORY;
        const HRESULT hr = enumerator->QueryInterface(riid, ppv);
        // Gives up the reference held since creation. After a successful QueryInterface the
        // caller's remains; after a refused `riid` this destroys the object.
        enumerator->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~DeviceEnumeratorFactory() = default;

    std::shared_ptr<EndpointNotifications> notifications_;
};

}  // namespace

// Keeps the bare pointer without AddRef, so a client has to unregister before it goes away.
// Duplicates are not filtered: a client registered twice is called twice per change and needs two
// Unregister calls.
HRESULT EndpointNotifications::Register(IMMNotificationClient* client) {
    if (client == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    try {
        clients_.push_back(client);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT EndpointNotifications::Unregister(IMMNotificationClient* client) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = std::find(clients_.begin(), clients_.end(), client);
    // Also the answer for a client that was never registered or is already removed.
    if (found == clients_.end()) return E_INVALIDARG;
    clients_.erase(found);
    return S_OK;
}

int EndpointNotifications::ClientCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(clients_.size());
}

int EndpointNotifications::NotifyPropertyValueChanged(const PROPERTYKEY& key) {
    // The clients are called from a copy, with the lock released, because a client that registers
    // or unregisters inside its callback would otherwise deadlock on the mutex.
    std::vector<IMMNotificationClient*> clients;
    {
        std::lock_guard<std::mutex> guard(lock_);
        clients = clients_;
    }
    for (IMMNotificationClient* client : clients) client->OnPropertyValueChanged(kOfflineEndpointId, key);
    // Counts the clients called, whatever they answered.
    return static_cast<int>(clients.size());
}

DeviceEnumeratorRegistration::DeviceEnumeratorRegistration(std::shared_ptr<EndpointNotifications> notifications)
    : notifications_(std::move(notifications)) {}

DeviceEnumeratorRegistration::~DeviceEnumeratorRegistration() {
    // The cookie is meaningful only after a successful registration.
    if (registered_) CoRevokeClassObject(cookie_);
}

// A repeated call changes nothing and answers S_OK. COM has to be initialised first.
HRESULT DeviceEnumeratorRegistration::Register() {
    if (registered_) return S_OK;
    auto* factory = new (std::nothrow) DeviceEnumeratorFactory(notifications_);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = CoRegisterClassObject(CLSID_MMDeviceEnumerator, factory, CLSCTX_INPROC_SERVER,
                                             REGCLS_MULTIPLEUSE, &cookie_);
    // COM holds its own reference while the class is registered; when registration failed, this
    // release destroys the factory.
    factory->Release();
    registered_ = SUCCEEDED(hr);
    return hr;
}

}  // namespace lfxhost
