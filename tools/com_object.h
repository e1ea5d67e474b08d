// The IUnknown of the tool's own COM objects, and of the test fakes built the same way:
// QueryInterface answers IUnknown and each interface the object implements, the reference count
// is interlocked and starts at one for the creator, and the Release that drops the last reference
// deletes the object. A class derives from ComObject<Interface, IID_Interface>, or from
// ComObjectOf<Implements<A, IID_A>, Implements<B, IID_B>...> for several interfaces, and
// implements only the interfaces' own methods. IUnknown is the first interface's pointer.
#pragma once

#include <atomic>
#include <tuple>

#include "platform/platform.h"

namespace lfxhost {

// An interface an object implements, with the id QueryInterface answers it to.
template <class Interface, const IID& kId>
struct Implements {
    using Type = Interface;
    static constexpr const IID& id = kId;
};

template <class... Interfaces>
class ComObjectOf : public Interfaces::Type... {
public:
    ComObjectOf(const ComObjectOf&) = delete;
    ComObjectOf& operator=(const ComObjectOf&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<First*>(this);
        } else {
            (void)((IsEqualIID(riid, Interfaces::id) &&
                    (*ppv = static_cast<typename Interfaces::Type*>(this), true)) || ...);
        }
        if (*ppv == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refCount_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObjectOf() = default;
    // Only the last Release destroys the object.
    virtual ~ComObjectOf() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<typename Interfaces::Type...>>;

    std::atomic<ULONG> refCount_{1};
};

// The common case: one interface.
template <class Interface, const IID& kId>
using ComObject = ComObjectOf<Implements<Interface, kId>>;

}  // namespace lfxhost
