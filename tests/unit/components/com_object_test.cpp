/*
 * Exercises the reference components as COM objects: made directly, through their class objects,
 * and through CoCreateInstance while those class objects are registered. Lifetime is observed
 * through the module lock count, which is compared with a value taken at the start of the test
 * rather than with zero. The parameterized tests run once per component number, which selects both
 * the class id and the matching control interface.
 */
#include <gtest/gtest.h>

#include "component_harness.h"
#include "components/class_factory.h"
#include "components/module_lock.h"
#include "components/reference_components.h"

namespace component_tests {
namespace {

class ComponentComTest : public ::testing::TestWithParam<int> {
protected:
    // The class table of the real COM needs the thread in an apartment.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // The test body's locals are destroyed before TearDown, so references they hold are dropped
    // while COM is still initialized.
    void TearDown() override { CoUninitialize(); }
};

// Checks that a component answers its three interfaces with one identity and refuses the others.
TEST_P(ComponentComTest, AnswersItsInterfacesWithOneIdentity) {
    const int n = GetParam();
    Ref<IUnknown> unknown;
    ASSERT_EQ(S_OK, CreateReferenceComponent(ComponentClassId(n), IID_IUnknown, unknown.out()));
    Ref<ComponentProcessor> processor;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_ComponentProcessor, processor.out()));
    Ref<IUnknown> control;
    ASSERT_EQ(S_OK, processor->QueryInterface(ComponentControlId(n), control.out()));
    Ref<IUnknown> identity;
    // COM identity is defined by the IUnknown pointer alone, so the round trip through two other
    // interfaces has to end at the same address.
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IUnknown, identity.out()));
    EXPECT_EQ(unknown.get(), identity.get());

    for (int other = 1; other <= kComponentCount; ++other) {
        if (other == n) continue;
        // Starts out non-null so that the check below proves the refusing call cleared it.
        void* refused = &other;
        EXPECT_EQ(E_NOINTERFACE, control->QueryInterface(ComponentControlId(other), &refused));
        EXPECT_EQ(nullptr, refused);
    }
    EXPECT_EQ(E_POINTER, processor->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(S_OK, processor->Init());
    EXPECT_EQ(E_NOTIMPL, processor->Reserved(nullptr));
    EXPECT_EQ(E_POINTER, processor->GetLatencyFrames(nullptr));
}

// Checks that each object holds one module lock while it lives and the last Release destroys it.
TEST_P(ComponentComTest, LastReleaseDestroysTheObject) {
    const int n = GetParam();
    const LONG before = refcomp::ModuleLockCount();
    ComponentProcessor* processor = nullptr;
    ASSERT_EQ(S_OK, CreateReferenceComponent(ComponentClassId(n), IID_ComponentProcessor,
                                             reinterpret_cast<void**>(&processor)));
    IUnknown* control = nullptr;
    ASSERT_EQ(S_OK, processor->QueryInterface(ComponentControlId(n), reinterpret_cast<void**>(&control)));
    // Two references are held but the count rises by one, because the lock belongs to the object
    // and not to each reference.
    EXPECT_EQ(before + 1, refcomp::ModuleLockCount());
    // Both interface pointers share one reference count: it goes from 2 to 1 here and to 0 with
    // the control's release, which also gives back the lock.
    EXPECT_EQ(1u, processor->Release());
    EXPECT_EQ(0u, control->Release());
    EXPECT_EQ(before, refcomp::ModuleLockCount());
}

// Checks that registered class objects serve CoCreateInstance and are gone once revoked.
TEST_P(ComponentComTest, CreatedThroughCoCreateInstanceAfterRegistration) {
    const int n = GetParam();
    DWORD cookies[6];
    ASSERT_EQ(S_OK, RegisterReferenceComponents(cookies));
    for (DWORD cookie : cookies) EXPECT_NE(0u, cookie);
    {
        // The inner block ends the object references before the class objects are revoked.
        Ref<IUnknown> control;
        ASSERT_EQ(S_OK, CoCreateInstance(ComponentClassId(n), nullptr, CLSCTX_ALL,
                                         ComponentControlId(n), control.out()));
        Ref<ComponentProcessor> processor;
        ASSERT_EQ(S_OK, control->QueryInterface(IID_ComponentProcessor, processor.out()));
        EXPECT_EQ(S_OK, processor->Init());
    }
    RevokeReferenceComponents(cookies);
    Ref<IUnknown> absent;
    EXPECT_TRUE(FAILED(CoCreateInstance(ComponentClassId(n), nullptr, CLSCTX_ALL,
                                        ComponentControlId(n), absent.out())));
    EXPECT_EQ(nullptr, absent.get());
}

// Range leaves out its end value, so the added 1 is what includes the last component.
INSTANTIATE_TEST_SUITE_P(AllSix, ComponentComTest, ::testing::Range(1, kComponentCount + 1));

// Checks that creation refuses other class ids, null out pointers and unknown interfaces.
TEST(ComponentCreation, RefusesUnknownClassesAndInterfaces) {
    void* out = &out;
    // An interface id serves as a class id that no component has.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CreateReferenceComponent(IID_IUnknown, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, CreateReferenceComponent(ComponentClassId(1), IID_IUnknown, nullptr));
    const LONG before = refcomp::ModuleLockCount();
    // The first call set it to null, so it is made non-null again to show that this refusal clears
    // it too.
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, CreateReferenceComponent(ComponentClassId(2), IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    // The class exists and only the interface is refused, so an unchanged count shows that no
    // object was left alive.
    EXPECT_EQ(before, refcomp::ModuleLockCount());
    EXPECT_EQ(E_POINTER, RegisterReferenceComponents(nullptr));
}

// Checks that class objects refuse aggregation and count references and locks as module locks.
TEST(ComponentCreation, ClassObjectsCountModuleLocks) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const LONG idle = refcomp::ModuleLockCount();
    DWORD cookies[6];
    ASSERT_EQ(S_OK, RegisterReferenceComponents(cookies));
    // Only a lower bound, since COM decides how many references it keeps on a registered class
    // object. Revoking must bring the count back to exactly the idle value.
    EXPECT_LE(idle + kComponentCount, refcomp::ModuleLockCount());
    RevokeReferenceComponents(cookies);
    EXPECT_EQ(idle, refcomp::ModuleLockCount());

    EXPECT_EQ(nullptr, refcomp::ClassFactoryFor(IID_IUnknown));
    IClassFactory* factory = refcomp::ClassFactoryFor(ComponentClassId(3));
    ASSERT_NE(nullptr, factory);
    Ref<IClassFactory> held;
    ASSERT_EQ(S_OK, factory->QueryInterface(IID_IClassFactory, held.out()));
    // The one extra lock comes from the reference in held. ClassFactoryFor itself adds none, so
    // factory is not released here.
    EXPECT_EQ(idle + 1, refcomp::ModuleLockCount());
    void* out = &out;
    // The outer pointer is no real COM object and only has to be non-null: the call must refuse it
    // without using it.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              held->CreateInstance(reinterpret_cast<IUnknown*>(&held), IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    Ref<IUnknown> control;
    EXPECT_EQ(S_OK, held->CreateInstance(nullptr, IID_ComponentControl3, control.out()));
    // The component holds a lock of its own, so it has to go before the count is compared below.
    control.Reset();
    EXPECT_EQ(S_OK, held->LockServer(TRUE));
    // One lock for the reference in held and one for LockServer(TRUE).
    EXPECT_EQ(idle + 2, refcomp::ModuleLockCount());
    EXPECT_EQ(S_OK, held->LockServer(FALSE));
    held.Reset();
    EXPECT_EQ(idle, refcomp::ModuleLockCount());
    CoUninitialize();
}

}  // namespace
}  // namespace component_tests
