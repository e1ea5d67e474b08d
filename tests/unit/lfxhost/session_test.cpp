#include "tools/host/session.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/com_ptr.h"

namespace {

using lfxhost::ComPtr;

// A notification client that is only counted.
class IdleClient final : public IMMNotificationClient {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
};

HRESULT CreateEnumerator(ComPtr<IMMDeviceEnumerator>* enumerator) {
    return CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                            enumerator->ReceiveVoid());
}

// Checks that a session registers the offline device enumerator only when it is asked to, so that
// a verb that reads the real endpoints finds the platform's, and revokes it when it ends.
TEST(SessionTest, RegistersTheOfflineEnumeratorOnlyWhenAsked) {
    std::string error;
    {
        lfxhost::Session session;
        ASSERT_TRUE(session.Open({.propertyStores = true}, &error)) << error;
        EXPECT_EQ(nullptr, session.notifications());
#ifndef _WIN32
        // Natively nothing else serves the class; under Wine the platform's enumerator does.
        ComPtr<IMMDeviceEnumerator> enumerator;
        EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateEnumerator(&enumerator));
#endif
    }
    IdleClient client;
    {
        lfxhost::Session session;
        ASSERT_TRUE(session.Open({.deviceEnumerator = true}, &error)) << error;
        ComPtr<IMMDeviceEnumerator> enumerator;
        ASSERT_EQ(S_OK, CreateEnumerator(&enumerator));
        ASSERT_EQ(S_OK, enumerator->RegisterEndpointNotificationCallback(&client));
        EXPECT_EQ(1, session.notifications()->ClientCount());
        EXPECT_EQ(S_OK, enumerator->UnregisterEndpointNotificationCallback(&client));
    }
#ifndef _WIN32
    ComPtr<IMMDeviceEnumerator> after;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CreateEnumerator(&after));
#endif
}

}  // namespace
