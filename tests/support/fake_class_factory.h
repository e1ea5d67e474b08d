// A class object for test fakes: refuses aggregation and hands creation to a function, so each
// fake only says how its objects are made.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/platform.h"

class FakeClassFactory final : public IClassFactory {
public:
    // Creates an object for `riid` into `ppv` (already cleared) and returns the result.
    using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

    explicit FakeClassFactory(Creator create) : create_(std::move(create)) {}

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
        return create_(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Creator create_;
    std::atomic<long> count_{1};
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
