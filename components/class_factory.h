// The class objects of the reference components: one per class id, module-wide and never
// destroyed. Outside references and LockServer(TRUE) hold module locks, so DllCanUnloadNow
// answers S_FALSE while anyone can still create objects through them.
#pragma once

#include "platform/platform.h"

namespace refcomp {

// The creation function of one component class.
using CreateFunction = HRESULT (*)(REFIID riid, void** ppv);

class ComponentClassFactory final : public IClassFactory {
public:
    explicit constexpr ComponentClassFactory(CreateFunction create) : create_(create) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // Aggregation is not supported: the components are used on their own.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    CreateFunction create_;
};

// The class object for `clsid`, or null when it is not one of the six component class ids.
ComponentClassFactory* ClassFactoryFor(REFCLSID clsid);

}  // namespace refcomp
