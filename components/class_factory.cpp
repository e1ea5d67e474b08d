/*
 * Maps a class id to one of the static factory objects through which COM creates components.
 * ClassFactoryFor turns the id into a one-based component number and returns that table entry, and
 * CreateInstance forwards to the creation function stored in it. References to a factory go into
 * the shared module lock count, so each AddRef needs its Release before the module can unload.
 */
#include "components/class_factory.h"

#include "components/component_factories.h"
#include "components/module_lock.h"
#include "lfx/effect_component.h"

namespace refcomp {

namespace {

// In component order, so entry n - 1 serves ComponentClassId(n).
ComponentClassFactory factories[kComponentCount] = {
    ComponentClassFactory(CreateUpmixer),
    ComponentClassFactory(CreateLoudnessStage),
    ComponentClassFactory(CreateDialogEqualizer),
    ComponentClassFactory(CreateHeadphoneDownmixer),
    ComponentClassFactory(CreateSpeakerDownmixer),
    ComponentClassFactory(CreatePeakLimiter),
};

// Returns 0 for an unknown id, which no component uses because numbering starts at 1.
int ComponentNumber(REFCLSID clsid) {
    for (int n = 1; n <= kComponentCount; ++n)
        if (IsEqualCLSID(clsid, ComponentClassId(n))) return n;
    return 0;
}

}  // namespace

HRESULT ComponentClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    // Takes the module lock that the caller's later Release drops.
    AddRef();
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
}

// The object is never freed, so its count is the module's: each reference is one module lock.
ULONG ComponentClassFactory::AddRef() {
    LockModule();
    // A fixed value, since the object keeps no count of its own.
    return 2;
}

ULONG ComponentClassFactory::Release() {
    UnlockModule();
    return 1;
}

HRESULT ComponentClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return create_(riid, ppv);
}

HRESULT ComponentClassFactory::LockServer(BOOL lock) {
    if (lock) {
        LockModule();
    } else {
        UnlockModule();
    }
    return S_OK;
}

ComponentClassFactory* ClassFactoryFor(REFCLSID clsid) {
    const int n = ComponentNumber(clsid);
    return n == 0 ? nullptr : &factories[n - 1];
}

}  // namespace refcomp
