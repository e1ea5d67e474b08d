/*
 * Creates components through their class factories, either directly or by entering the factories
 * in COM's class table. Registration is all or nothing, and the caller keeps the cookies for the
 * later revoke.
 */
#include "components/reference_components.h"

#include "components/class_factory.h"
#include "lfx/effect_component.h"

// Goes through the same class object that CoCreateInstance would use, so both ways of creating
// a component give the same results.
HRESULT CreateReferenceComponent(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    refcomp::ComponentClassFactory* factory = refcomp::ClassFactoryFor(clsid);
    if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->CreateInstance(nullptr, riid, ppv);
}

HRESULT RegisterReferenceComponents(DWORD cookies[6]) {
    if (cookies == nullptr) return E_POINTER;
    // Zero marks an unregistered slot, so the rollback can pass the whole array: if component 3
    // fails, cookies 0 and 1 are revoked and the rest skipped.
    for (int k = 0; k < kComponentCount; ++k) cookies[k] = 0;
    for (int n = 1; n <= kComponentCount; ++n) {
        IUnknown* classObject = refcomp::ClassFactoryFor(ComponentClassId(n));
        const HRESULT hr = CoRegisterClassObject(ComponentClassId(n), classObject,
                                                 CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                                 &cookies[n - 1]);
        if (FAILED(hr)) {
            cookies[n - 1] = 0;
            RevokeReferenceComponents(cookies);
            // The revoke takes the array as const and leaves the old values, so they are cleared
            // here.
            for (int k = 0; k < kComponentCount; ++k) cookies[k] = 0;
            return hr;
        }
    }
    return S_OK;
}

void RevokeReferenceComponents(const DWORD cookies[6]) {
    if (cookies == nullptr) return;
    for (int k = 0; k < kComponentCount; ++k)
        if (cookies[k] != 0) CoRevokeClassObject(cookies[k]);
}
