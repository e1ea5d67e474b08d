// A fake endpoint enumerator registered in the process's class table under
// CLSID_MMDeviceEnumerator. It keeps the registered notification client without a counted
// reference, as the platform does, and can deliver property notifications to it.
#pragma once

#include <atomic>

#include "platform/platform.h"
#include "tests/support/call_log.h"

struct FakeEnumeratorConfig {
    HRESULT createResult = S_OK;
    HRESULT registerResult = S_OK;
    // Unregister takes and drops a reference on the client, as a platform may.
    bool touchClientOnUnregister = false;
};

class FakeDeviceEnumerators {
public:
    explicit FakeDeviceEnumerators(CallLog* log);
    ~FakeDeviceEnumerators();
    FakeDeviceEnumerators(const FakeDeviceEnumerators&) = delete;
    FakeDeviceEnumerators& operator=(const FakeDeviceEnumerators&) = delete;

    FakeEnumeratorConfig& Config() { return config_; }
    // The client registered last and not unregistered, or null.
    IMMNotificationClient* Client() const { return client_.load(); }
    // Delivers OnPropertyValueChanged to the registered client; returns its result.
    HRESULT Notify(const PROPERTYKEY& key);
    int LiveObjects() const { return live_.load(); }

    // Used by the fake enumerator objects.
    CallLog* log_;
    FakeEnumeratorConfig config_;
    std::atomic<IMMNotificationClient*> client_{nullptr};
    std::atomic<int> live_{0};

private:
    DWORD cookie_ = 0;
};
