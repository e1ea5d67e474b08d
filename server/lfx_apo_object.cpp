// The COM identity of ZAVOLFX objects: the interface table, the standalone and aggregated
// wrappers that supply IUnknown, and the instance creator of the class entry.
#include "server/lfx_apo_object.h"

#include <atomic>
#include <new>

#include "lfx/lfx_apo.h"
#include "lfx/module_identity.h"
#include "server/module_lock.h"

namespace {

// Count a dying object is pinned at, so AddRef/Release pairs made during teardown cannot bring it
// back to zero and destroy it twice.
constexpr LONG kDestroyingCount = -1073741823;  // 0xC0000001

LONG Increment(LONG& count) { return std::atomic_ref<LONG>(count).fetch_add(1) + 1; }
LONG Decrement(LONG& count) { return std::atomic_ref<LONG>(count).fetch_sub(1) - 1; }
void Store(LONG& count, LONG value) { std::atomic_ref<LONG>(count).store(value); }

// The final Release of a wrapper: pins its count, tears the object down while the wrapper is
// still alive, frees it, and only then gives the module lock back.
template <typename Wrapper>
void DestroyWrapper(Wrapper* wrapper, LONG& count, CLfxApo& object) {
    Store(count, kDestroyingCount);
    object.Teardown();
    delete wrapper;
    Unlock();
}

using InterfaceCast = IUnknown* (*)(CLfxApo*);

struct InterfaceEntry {
    const IID* iid;
    InterfaceCast cast;
};

// Searched in this order; the first entry is also the object's IUnknown identity.
const InterfaceEntry kInterfaceTable[] = {
    {&IID_IZAVOLFX, [](CLfxApo* o) -> IUnknown* { return static_cast<IZAVOLFX*>(o); }},
    {&IID_IAudioSystemEffects, [](CLfxApo* o) -> IUnknown* { return static_cast<IAudioSystemEffects*>(o); }},
    {&IID_IMMNotificationClient, [](CLfxApo* o) -> IUnknown* { return static_cast<IMMNotificationClient*>(o); }},
    {&IID_IAudioProcessingObjectRT, [](CLfxApo* o) -> IUnknown* { return static_cast<IAudioProcessingObjectRT*>(o); }},
    {&IID_IAudioProcessingObject, [](CLfxApo* o) -> IUnknown* { return static_cast<IAudioProcessingObject*>(o); }},
    {&IID_IAudioProcessingObjectConfiguration,
     [](CLfxApo* o) -> IUnknown* { return static_cast<IAudioProcessingObjectConfiguration*>(o); }},
};

// Table search and AddRef through the pointer found; *ppv is already null.
HRESULT FindInterface(CLfxApo* object, REFIID riid, void** ppv) {
    for (const InterfaceEntry& entry : kInterfaceTable) {
        if (!IsEqualGUID(*entry.iid, riid)) continue;
        IUnknown* found = entry.cast(object);
        found->AddRef();
        *ppv = found;
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT StandaloneQueryInterface(CLfxApo* object, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualGUID(riid, IID_IUnknown)) return FindInterface(object, IID_IZAVOLFX, ppv);
    return FindInterface(object, riid, ppv);
}

// A standalone object: its own count governs its life.
class CLfxApoObject final : public CLfxApo {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return StandaloneQueryInterface(this, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(Increment(refCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = Decrement(refCount);
        if (count == 0) Destroy();
        return static_cast<ULONG>(count);
    }
    void Destroy() { DestroyWrapper(this, refCount, *this); }
};

// The object inside an aggregate: every IUnknown call goes to the outer object unchanged.
class CLfxApoContained final : public CLfxApo {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        return outerUnknown->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return outerUnknown->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return outerUnknown->Release(); }
};

// The aggregate: the inner, non-delegating unknown with its own count, then the contained object.
// It holds no reference on the outer object.
class CLfxApoAggregate final : public IUnknown {
public:
    explicit CLfxApoAggregate(IUnknown* outer) { contained.outerUnknown = outer; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *ppv = static_cast<IUnknown*>(this);
            return S_OK;
        }
        return FindInterface(&contained, riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(Increment(ownCount)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = Decrement(ownCount);
        if (count == 0) Destroy();
        return static_cast<ULONG>(count);
    }
    void Destroy() { DestroyWrapper(this, ownCount, contained); }

    LONG ownCount = 0;
    CLfxApoContained contained;
};

HRESULT CreateStandalone(REFIID riid, void** ppv) {
    auto* object = new (std::nothrow) CLfxApoObject();
    if (object == nullptr) return E_OUTOFMEMORY;
    Lock();
    // The count is held at 1 while the lock is set up, as the kit does.
    Store(object->refCount, 1);
    HRESULT hr = object->objectLock.Initialize() ? S_OK : E_OUTOFMEMORY;
    Store(object->refCount, 0);
    if (hr == S_OK) hr = object->QueryInterface(riid, ppv);
    if (hr != S_OK) object->Destroy();
    return hr;
}

HRESULT CreateAggregated(IUnknown* outer, REFIID riid, void** ppv) {
    // Only the inner unknown may be handed out: any other interface would carry a reference on
    // the outer object and leave the aggregate's own count at 0, so it could never be freed.
    if (!IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    auto* aggregate = new (std::nothrow) CLfxApoAggregate(outer);
    if (aggregate == nullptr) return E_OUTOFMEMORY;
    Lock();
    HRESULT hr = aggregate->contained.objectLock.Initialize() ? S_OK : E_OUTOFMEMORY;
    if (hr == S_OK) hr = aggregate->QueryInterface(riid, ppv);
    if (hr != S_OK) aggregate->Destroy();
    return hr;
}

}  // namespace

HRESULT CreateLfxApoInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    return outer == nullptr ? CreateStandalone(riid, ppv) : CreateAggregated(outer, riid, ppv);
}
