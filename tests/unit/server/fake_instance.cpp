#include "fake_instance.h"

#include <new>

#include "server/module_lock.h"

FakeInstanceRecord fakeInstances;

namespace {

class FakeObject final : public IUnknown {
public:
    FakeObject() {
        Lock();
        ++fakeInstances.liveObjects;
    }
    ~FakeObject() {
        --fakeInstances.liveObjects;
        Unlock();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG count = --count_;
        if (count == 0) delete this;
        return count;
    }

private:
    std::atomic<ULONG> count_{0};
};

}  // namespace

void ResetFakeInstances() {
    fakeInstances.calls = 0;
    fakeInstances.lastOuter = nullptr;
    fakeInstances.result = S_OK;
}

HRESULT CreateFakeInstance(IUnknown* outer, REFIID riid, void** ppv) {
    ++fakeInstances.calls;
    fakeInstances.lastOuter = outer;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (FAILED(fakeInstances.result)) return fakeInstances.result;
    auto* object = new (std::nothrow) FakeObject();
    if (object == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    if (FAILED(hr)) delete object;
    return hr;
}
