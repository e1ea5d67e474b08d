// The check module's class object and exported entry points. Natively the entry points carry
// the module's own names so that a test program can link them beside another module; the DLL
// exports them under the standard names (check_module.def).
#include "tests/check_module/entry_points.h"

#include <atomic>
#include <new>

#include "tests/check_module/check_apo.h"
#include "tests/check_module/faults.h"

namespace checkmodule {
namespace {

class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        const long count = ++refCount_;
        if (count == 1) LockModule();
        return static_cast<ULONG>(count);
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const long count = --refCount_;
        if (count == 0) UnlockModule();
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // The miscounting fault takes the outer object for IUnknown and ignores it: the object's own
        // interfaces count on the object, not on the outer one.
        const bool miscounted = CurrentFault() == Fault::AggregationMiscounted && IsEqualIID(riid, IID_IUnknown);
        if (outer != nullptr && CurrentFault() != Fault::AggregationAccepted && !miscounted) return CLASS_E_NOAGGREGATION;
        return CreateCheckApo(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            LockModule();
        } else {
            UnlockModule();
        }
        return S_OK;
    }

private:
    std::atomic<long> refCount_{0};
};

// The one class object, alive as long as the module; outside references lock the module.
ClassFactory g_factory;

}  // namespace
}  // namespace checkmodule

extern "C" HRESULT CheckModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(clsid, checkmodule::kCheckApoClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    return checkmodule::g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT CheckModuleCanUnloadNow() {
    if (checkmodule::CurrentFault() == checkmodule::Fault::ModuleLockLeak) return S_FALSE;
    return checkmodule::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

#ifdef LFX_CHECK_MODULE_FOREIGN_IMPORT
// The variant that imports from a DLL which is no system DLL.
extern "C" __declspec(dllimport) int CheckHelperValue();
#endif

// The module writes no registry entries: the check tests write what a registration would.
extern "C" HRESULT CheckModuleRegisterServer() {
#ifdef LFX_CHECK_MODULE_FOREIGN_IMPORT
    return CheckHelperValue() == 1 ? S_OK : E_FAIL;
#else
    return S_OK;
#endif
}
extern "C" HRESULT CheckModuleUnregisterServer() { return S_OK; }
