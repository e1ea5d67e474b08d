// The tool's endpoint device enumerator: an IMMDeviceEnumerator class that the tool registers in
// the process's class table under CLSID_MMDeviceEnumerator, so that the APO's CoCreateInstance
// finds it, as it finds the platform's on a real system. It keeps the notification clients that
// register with it, without a counted reference as the platform keeps them, and the tool delivers
// property changes to them (see notification_thread.h). Device queries are not offered.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace lfxhost {

// The id of the endpoint the notifications name.
extern const WCHAR kOfflineEndpointId[];

// The registered notification clients, shared by every enumerator object of one registration.
class EndpointNotifications {
public:
    // E_POINTER for a null client, E_OUTOFMEMORY when the list cannot grow.
    HRESULT Register(IMMNotificationClient* client);
    // E_INVALIDARG for a client that is not registered.
    HRESULT Unregister(IMMNotificationClient* client);
    int ClientCount() const;

    // Calls OnPropertyValueChanged on every client registered at the time of the call, on the
    // calling thread, and returns how many were called. The list is copied first, so a client may
    // unregister from inside its callback.
    int NotifyPropertyValueChanged(const PROPERTYKEY& key);

private:
    mutable std::mutex lock_;
    std::vector<IMMNotificationClient*> clients_;
};

// Holds the enumerator class in the class table from Register until destruction.
class DeviceEnumeratorRegistration {
public:
    explicit DeviceEnumeratorRegistration(std::shared_ptr<EndpointNotifications> notifications);
    ~DeviceEnumeratorRegistration();
    DeviceEnumeratorRegistration(const DeviceEnumeratorRegistration&) = delete;
    DeviceEnumeratorRegistration& operator=(const DeviceEnumeratorRegistration&) = delete;

    // CoRegisterClassObject of the class factory; returns its result.
    HRESULT Register();

private:
    std::shared_ptr<EndpointNotifications> notifications_;
    DWORD cookie_ = 0;
    bool registered_ = false;
};

}  // namespace lfxhost
