// The IUnknown of the tool's own single-interface COM objects: QueryInterface answers IUnknown and
// the one interface, the reference count is interlocked and starts at one for the creator, and the
// Release that drops the last reference deletes the object. A class derives from
// ComObject<Interface, IID_Interface> and implements only the interface's own methods.
#pragma once

#include <atomic>

#include "platform/platform.h"

namespace lfxhost {

template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kInterfaceId)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refCount_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    // Only the last Release destroys the object.
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> refCount_{1};
};

}  // namespace lfxhost
