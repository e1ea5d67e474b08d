#include "tools/host/notification_thread.h"

#include <system_error>
#include <utility>

#include "tools/host/module_call.h"

namespace lfxhost {

NotificationThread::NotificationThread(std::shared_ptr<EndpointNotifications> notifications,
                                       IPropertyStore* store)
    : notifications_(std::move(notifications)), store_(store) {
    if (store_ != nullptr) store_->AddRef();
}

NotificationThread::~NotificationThread() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (store_ != nullptr) store_->Release();
}

bool NotificationThread::Start(std::string* error) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        *error = std::string("cannot start the notification thread: ") + e.what();
        return false;
    }
    return true;
}

HRESULT NotificationThread::Deliver(const Setting& setting, int* clientsNotified) {
    *clientsNotified = 0;
    if (!thread_.joinable() || store_ == nullptr) return E_UNEXPECTED;
    std::unique_lock<std::mutex> lock(lock_);
    pending_ = &setting;
    delivered_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return delivered_; });
    *clientsNotified = clientsNotified_;
    return result_;
}

void NotificationThread::Run() {
    // The platform calls its clients from a thread of the multithreaded apartment.
    const HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
        if (pending_ == nullptr) break;
        const Setting& setting = *pending_;
        // The clients are called without the lock, as they may take as long as they like.
        lock.unlock();
        const HRESULT hr = ApplySetting(setting, store_);
        int notified = 0;
        if (SUCCEEDED(hr)) {
            const ModuleCall call("OnPropertyValueChanged");
            notified = notifications_->NotifyPropertyValueChanged(setting.key->key);
        }
        lock.lock();
        result_ = hr;
        clientsNotified_ = notified;
        pending_ = nullptr;
        delivered_ = true;
        changed_.notify_all();
    }
    lock.unlock();
    if (SUCCEEDED(comResult)) CoUninitialize();
}

}  // namespace lfxhost
