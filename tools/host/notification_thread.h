// The platform's notification thread, for the timed setting changes of a run. The processing loop
// hands a change over with Deliver; on its own thread the platform stand-in stores the new value
// in the system-effects property store and then calls OnPropertyValueChanged of every registered
// client, as the platform does. Deliver returns only once the clients have returned, so the
// change reaches the APO at the same stream position in every run.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tools/host/device_enumerator.h"
#include "tools/setting.h"

namespace lfxhost {

class NotificationThread {
public:
    // Holds a reference on `store` until destruction.
    NotificationThread(std::shared_ptr<EndpointNotifications> notifications, IPropertyStore* store);
    // Stops the thread and waits for it.
    ~NotificationThread();
    NotificationThread(const NotificationThread&) = delete;
    NotificationThread& operator=(const NotificationThread&) = delete;

    // Starts the thread; false with the reason in `error` when it cannot be started.
    bool Start(std::string* error);

    // Stores the setting and notifies the clients on the thread, then returns the store's result
    // and, in `clientsNotified`, how many clients were called (none when the store failed).
    HRESULT Deliver(const Setting& setting, int* clientsNotified);

private:
    void Run();

    std::shared_ptr<EndpointNotifications> notifications_;
    IPropertyStore* store_;
    std::mutex lock_;
    std::condition_variable changed_;
    const Setting* pending_ = nullptr;
    bool delivered_ = false;
    bool stopping_ = false;
    HRESULT result_ = S_OK;
    int clientsNotified_ = 0;
    std::thread thread_;
};

}  // namespace lfxhost
