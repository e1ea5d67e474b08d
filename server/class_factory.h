// CLfxApoClassFactory: the class object of ZAVOLFX. It creates objects through the instance
// creator of its class entry and takes part in the module lock count so that the class table's
// own reference does not hold the module but every further reference does.
#pragma once

#include <atomic>

#include "platform/object_lock.h"
#include "platform/platform.h"
#include "server/server_module.h"

class CLfxApoClassFactory final : public IClassFactory {
public:
    explicit CLfxApoClassFactory(InstanceCreator createInstance);
    ~CLfxApoClassFactory();
    CLfxApoClassFactory(const CLfxApoClassFactory&) = delete;
    CLfxApoClassFactory& operator=(const CLfxApoClassFactory&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    // Kept for the object's lifetime but never entered.
    ObjectLock objectLock;

private:
    std::atomic<LONG> refCount{0};
    InstanceCreator createInstance;
};

// The class-object creator of the class entry: a new class object with count 0, then the
// QueryInterface for `riid` that gives the caller its reference. No module lock is taken.
HRESULT CreateClassObject(InstanceCreator createInstance, REFIID riid, void** ppv);
