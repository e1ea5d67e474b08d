/*
 * Tests how a property change travels from the endpoint notifications to a registered client. A
 * stack-allocated client records each call, and the tests compare its records afterwards. The
 * first test gets the enumerator through CoCreateInstance and calls the notifications directly on
 * the test's own thread. The second sends settings through the notification thread and uses a
 * property store to prove the order of storing and notifying.
 */
#include "tools/host/device_enumerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tools/com_ptr.h"
#include "tools/host/memory_property_store.h"
#include "tools/host/notification_thread.h"

namespace {

using lfxhost::ComPtr;

// A notification client that records what it is told, and what the store holds at that moment.
class RecordingClient final : public IMMNotificationClient {
public:
    // Takes no reference on the store, so the store must outlive every notification. With null,
    // values stays empty.
    explicit RecordingClient(IPropertyStore* store) : store_(store) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Never deletes, because the tests keep the client on the stack. The count starts at 1, so a
    // registration that kept a reference would show as 2.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    // Appends without a lock, so a test may read the vectors only once no notification can be
    // running.
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR device, const PROPERTYKEY key) override {
        devices.emplace_back(device);
        pids.push_back(key.pid);
        threads.push_back(std::this_thread::get_id());
        PROPVARIANT value;
        if (store_ != nullptr && SUCCEEDED(store_->GetValue(key, &value))) {
            // A value of another type is recorded as 0xFFFFFFFF, which matches neither 0 nor 1 in
            // the comparison.
            values.push_back(value.vt == VT_UI4 ? value.ulVal : ~0u);
            PropVariantClear(&value);
        }
        return S_OK;
    }

    std::atomic<ULONG> references{1};
    std::vector<std::basic_string<WCHAR>> devices;
    std::vector<DWORD> pids;
    std::vector<UINT32> values;
    std::vector<std::thread::id> threads;

private:
    IPropertyStore* store_;
};

// Checks that the APO's CoCreateInstance finds the registered enumerator, which keeps clients
// without counting references and notifies them until they unregister.
TEST(DeviceEnumeratorTest, CreatedThroughTheClassTableAndKeepsClients) {
    auto notifications = std::make_shared<lfxhost::EndpointNotifications>();
    RecordingClient client(nullptr);
    {
        // Declared before the enumerator pointer, so at the end of the scope the enumerator is
        // released first and the registration goes last.
        lfxhost::DeviceEnumeratorRegistration registration(notifications);
        ASSERT_EQ(registration.Register(), S_OK);
        ComPtr<IMMDeviceEnumerator> enumerator;
        ASSERT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                   enumerator.ReceiveVoid()),
                  S_OK);
        ASSERT_EQ(enumerator->RegisterEndpointNotificationCallback(&client), S_OK);
        EXPECT_EQ(client.references.load(), 1u);
        EXPECT_EQ(enumerator->RegisterEndpointNotificationCallback(nullptr), E_POINTER);

        // The result counts the clients notified: 1 here, and 0 once the client has unregistered.
        EXPECT_EQ(notifications->NotifyPropertyValueChanged({IID_IUnknown, 4}), 1);
        ASSERT_EQ(client.pids, (std::vector<DWORD>{4}));
        EXPECT_EQ(client.devices[0], std::basic_string<WCHAR>(lfxhost::kOfflineEndpointId));

        EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), S_OK);
        EXPECT_EQ(enumerator->UnregisterEndpointNotificationCallback(&client), E_INVALIDARG);
        EXPECT_EQ(notifications->NotifyPropertyValueChanged({IID_IUnknown, 5}), 0);
        // A non-null start value, never dereferenced, so that the null check below proves the
        // failing call cleared it.
        IMMDevice* device = reinterpret_cast<IMMDevice*>(&client);
        EXPECT_EQ(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device), E_NOTIMPL);
        EXPECT_EQ(device, nullptr);
    }
#ifndef _WIN32
    // Natively the class table is the only source of classes; under Wine the registry would
    // supply the platform's own enumerator once ours is revoked.
    ComPtr<IMMDeviceEnumerator> after;
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator, after.ReceiveVoid()),
              REGDB_E_CLASSNOTREG);
#endif
}

// Checks that a delivered change is stored first and then notified on the notification thread,
// and that Deliver returns only after the client has.
TEST(DeviceEnumeratorTest, NotificationThreadStoresThenNotifies) {
    auto notifications = std::make_shared<lfxhost::EndpointNotifications>();
    lfxhost::MemoryPropertyStore* store = lfxhost::MemoryPropertyStore::Create();
    RecordingClient client(store);
    ASSERT_EQ(notifications->Register(&client), S_OK);
    {
        // The inner scope destroys the thread object before the client's records are read and the
        // store is released.
        lfxhost::NotificationThread thread(notifications, store);
        std::string error;
        ASSERT_TRUE(thread.Start(&error)) << error;
        lfxhost::Setting setting;
        ASSERT_TRUE(lfxhost::ParseSetting("PKEY_Lfx_StereoOutSelect=1", &setting, &error));
        // Two different values expose a wrong order: if the client were notified before the store
        // was written, the second round would still read 1 instead of 0.
        for (UINT32 value : {1u, 0u}) {
            setting.number = value;
            // Reset in each round, so a count left from the round before cannot pass the check.
            int notified = 0;
            EXPECT_EQ(thread.Deliver(setting, &notified), S_OK);
            EXPECT_EQ(notified, 1);
        }
    }
    EXPECT_EQ(client.values, (std::vector<UINT32>{1, 0}));
    // Stops the test here if a notification is missing, since the next lines index both entries.
    ASSERT_EQ(client.threads.size(), 2u);
    EXPECT_NE(client.threads[0], std::this_thread::get_id());
    EXPECT_EQ(client.threads[0], client.threads[1]);
    store->Release();
}

}  // namespace
