#include "fake_instance.h"

#include <new>

#include "server/module_lock.h"
#include "tools/com_object.h"

FakeInstanceRecord fakeInstances;

namespace {

// An object of no interface but IUnknown.
class FakeObject final : public lfxhost::ComObject<IUnknown, IID_IUnknown> {
public:
    FakeObject() {
        Lock();
        ++fakeInstances.liveObjects;
    }
    ~FakeObject() override {
        --fakeInstances.liveObjects;
        Unlock();
    }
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
    // The creator's reference is given up once the caller holds its own, or the object goes.
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}
