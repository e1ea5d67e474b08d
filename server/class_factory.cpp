#include "server/class_factory.h"

#include <new>

#include "server/module_lock.h"

CLfxApoClassFactory::CLfxApoClassFactory(InstanceCreator createInstance)
    : createInstance(createInstance) {}

CLfxApoClassFactory::~CLfxApoClassFactory() { objectLock.Delete(); }

HRESULT STDMETHODCALLTYPE CLfxApoClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IClassFactory) && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

// The first reference is the class table's and does not lock the module; the second and every
// further one belong to clients, so the step from 1 to 2 locks and the step from 2 to 1 unlocks.
ULONG STDMETHODCALLTYPE CLfxApoClassFactory::AddRef() {
    const LONG count = ++refCount;
    if (count == 2) Lock();
    return static_cast<ULONG>(count);
}

ULONG STDMETHODCALLTYPE CLfxApoClassFactory::Release() {
    const LONG count = --refCount;
    if (count == 0) {
        delete this;
        return 0;
    }
    if (count == 1) Unlock();
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE CLfxApoClassFactory::CreateInstance(IUnknown* outer, REFIID riid,
                                                              void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // An aggregate can only hand its inner unknown to the outer object, so any other interface
    // is refused before anything is created.
    if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return createInstance(outer, riid, ppv);
}

HRESULT STDMETHODCALLTYPE CLfxApoClassFactory::LockServer(BOOL lock) {
    if (lock) {
        Lock();
    } else {
        Unlock();
    }
    return S_OK;
}

HRESULT CreateClassObject(InstanceCreator createInstance, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    auto* factory = new (std::nothrow) CLfxApoClassFactory(createInstance);
    if (factory == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = factory->objectLock.Initialize() ? S_OK : E_OUTOFMEMORY;
    if (hr == S_OK) hr = factory->QueryInterface(riid, ppv);
    if (hr != S_OK) {
        // Nothing holds a reference yet: the count is still 0.
        delete factory;
        *ppv = nullptr;
    }
    return hr;
}
