// A class object for test fakes: refuses aggregation and hands creation to a function, so each
// fake only says how its objects are made.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"
#include "tools/com_object.h"

class FakeClassFactory final : public lfxhost::ComObject<IClassFactory, IID_IClassFactory> {
public:
    // Creates an object for `riid` into `ppv` (already cleared) and returns the result.
    using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

    explicit FakeClassFactory(Creator create) : create_(std::move(create)) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return create_(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Creator create_;
};

// Registers a FakeClassFactory for `clsid` in the process's class table; returns the cookie. A
// registration that fails fails the test: the code under test would otherwise find some other class
// (under Wine, the platform's own) and the test would check the wrong thing.
inline DWORD RegisterFakeClass(REFCLSID clsid, FakeClassFactory::Creator create) {
    auto* factory = new FakeClassFactory(std::move(create));
    DWORD cookie = 0;
    const HRESULT hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    EXPECT_EQ(S_OK, hr) << "CoRegisterClassObject: 0x" << std::hex << static_cast<unsigned long>(hr)
                        << " (has the thread joined an apartment?)";
    factory->Release();
    return cookie;
}
