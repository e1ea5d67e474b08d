#include "host_fixture.h"

#include <algorithm>
#include <cstdio>

#include "server/module_lock.h"
#include "tests/support/skipped_in_this_build.h"

namespace {

using ComObjectTest = HostFixture;

const IID* const kTableIids[] = {&IID_IZAVOLFX,
                                 &IID_IAudioSystemEffects,
                                 &IID_IMMNotificationClient,
                                 &IID_IAudioProcessingObjectRT,
                                 &IID_IAudioProcessingObject,
                                 &IID_IAudioProcessingObjectConfiguration};

// Checks that IUnknown through every interface is the same pointer, the IZAVOLFX one.
TEST_F(ComObjectTest, IdentityIsTheIzavolfxPointer) {
    CreateObject();
    IUnknown* identity = nullptr;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IZAVOLFX, reinterpret_cast<void**>(&identity)));
    for (const IID* iid : kTableIids) {
        IUnknown* through = nullptr;
        ASSERT_EQ(S_OK, apo->QueryInterface(*iid, reinterpret_cast<void**>(&through)));
        IUnknown* unknown = nullptr;
        ASSERT_EQ(S_OK, through->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
        EXPECT_EQ(identity, unknown);
        unknown->Release();
        through->Release();
    }
    identity->Release();
}

// Checks that interfaces outside the table, IDispatch and the custom-formats interface among them,
// are refused with a null out pointer, and that a null out pointer is refused.
TEST_F(ComObjectTest, RefusesInterfacesOutsideTheTable) {
    CreateObject();
    const IID customFormats = IID_IAudioSystemEffectsCustomFormats;
    for (const IID* iid : {&IID_IDispatch, &customFormats, &IID_IClassFactory}) {
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, apo->QueryInterface(*iid, &p));
        EXPECT_EQ(nullptr, p);
    }
    EXPECT_EQ(E_POINTER, apo->QueryInterface(IID_IUnknown, nullptr));
}

// Checks that every live object holds the module lock and that a creation for an interface
// outside the table leaves neither an object nor a lock behind.
TEST_F(ComObjectTest, ObjectsHoldTheModuleLock) {
    const LONG before = ModuleLockCount();
    CreateObject();
    EXPECT_EQ(before + 1, ModuleLockCount());
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, CreateLfxApoInstance(nullptr, IID_IDispatch, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(before + 1, ModuleLockCount());
    EXPECT_EQ(E_POINTER, CreateLfxApoInstance(nullptr, IID_IUnknown, nullptr));
    ReleaseObject();
    EXPECT_EQ(before, ModuleLockCount());
}

// An outer object for aggregation: counts its references and hands other interfaces to the inner
// unknown.
class Outer final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
    long count = 1;
    IUnknown* inner = nullptr;
};

// Checks aggregation: the creator hands out the inner unknown with one reference; interfaces
// obtained through it are the contained object's and count on the outer object.
TEST_F(ComObjectTest, AggregatedObjectsDelegateToTheOuter) {
    Outer outer;
    const LONG before = ModuleLockCount();
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, CreateLfxApoInstance(&outer, IID_IAudioProcessingObject, &p));
    EXPECT_EQ(nullptr, p);
    ASSERT_EQ(S_OK, CreateLfxApoInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
    EXPECT_EQ(before + 1, ModuleLockCount());
    IAudioProcessingObject* processing = nullptr;
    ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&processing)));
    EXPECT_EQ(2, outer.count);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, processing->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(&outer, unknown);
    EXPECT_EQ(3, outer.count);
    unknown->Release();
    processing->Release();
    EXPECT_EQ(1, outer.count);
    IUnknown* innerAgain = nullptr;
    ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerAgain)));
    EXPECT_EQ(outer.inner, innerAgain);
    EXPECT_EQ(1, outer.count);
    innerAgain->Release();
    EXPECT_EQ(0u, outer.inner->Release());
    EXPECT_EQ(before, ModuleLockCount());
}

// Checks that an object that was never initialized calls nothing at its final release.
TEST_F(ComObjectTest, UninitializedObjectCallsNothingWhenReleased) {
    CreateObject();
    ReleaseObject();
    EXPECT_TRUE(log.Entries().empty());
}

// Checks the teardown order: unregister the registered client first, then components 6 to 1
// with control before processor, then the enumerator, the endpoint store and the system-effects
// store, each of which gets its reference back.
TEST_F(ComObjectTest, DestructionOrder) {
    CreateAndInitialize();
    const LONG storeReferences = store->RefCount();
    EXPECT_EQ(2, storeReferences);
    const std::vector<std::string> registrations = log.Matching("Register(");
    ASSERT_EQ(1u, registrations.size());
    const std::string registered = registrations.front().substr(8);
    store->LogReleases(&log, "system-effects store");
    endpointStore->LogReleases(&log, "endpoint store");
    log.Clear();
    ReleaseObject();
    const std::vector<std::string> expected = {
        "Unregister" + registered, "6:control destroyed", "6:processor destroyed", "5:control destroyed",
        "5:processor destroyed",   "4:control destroyed", "4:processor destroyed", "3:control destroyed",
        "3:processor destroyed",   "2:control destroyed", "2:processor destroyed", "1:control destroyed",
        "1:processor destroyed",   "enumerator destroyed",   "endpoint store released",
        "system-effects store released"};
    EXPECT_EQ(expected, log.Entries());
    EXPECT_EQ(1, store->RefCount());
    EXPECT_EQ(1, endpointStore->RefCount());
    EXPECT_EQ(0, components.LiveObjects());
}

#ifndef _WIN32
// Checks that the object's two locks go in order: the base's stateLock, then objectLock.
TEST_F(ComObjectTest, DeletesObjectLockAfterStateLock) {
    CreateObject();
    const CRITICAL_SECTION* objectLock = &Host()->objectLock.section;
    std::vector<const CRITICAL_SECTION*> deleted;
    portable::RecordCriticalSectionDeletes(&deleted);
    ReleaseObject();
    portable::RecordCriticalSectionDeletes(nullptr);
    ASSERT_EQ(2u, deleted.size());
    EXPECT_EQ(objectLock, deleted.back());
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, ComObjectTest, DeletesObjectLockAfterStateLock,
                      "watches the Linux stand-in critical sections")
#endif

// Checks that IUnknown calls the enumerator makes on the client during the teardown are harmless,
// for a standalone object and for an aggregate.
TEST_F(ComObjectTest, ReferencesTakenDuringTeardownAreHarmless) {
    enumerators.Config().touchClientOnUnregister = true;
    CreateAndInitialize();
    ReleaseObject();
    EXPECT_EQ(1u, log.Matching("Unregister(").size());
    EXPECT_EQ(0, components.LiveObjects());

    Outer outer;
    ASSERT_EQ(S_OK, CreateLfxApoInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
    IAudioProcessingObject* processing = nullptr;
    ASSERT_EQ(S_OK, outer.inner->QueryInterface(IID_IAudioProcessingObject, reinterpret_cast<void**>(&processing)));
    APOInitSystemEffects init = InitRecord();
    ASSERT_EQ(S_OK, processing->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init)));
    processing->Release();
    EXPECT_EQ(0u, outer.inner->Release());
    EXPECT_EQ(2u, log.Matching("Unregister(").size());
    EXPECT_EQ(1, outer.count);
}

}  // namespace
