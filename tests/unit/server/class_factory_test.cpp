#include <gtest/gtest.h>

#include "fake_instance.h"
#include "platform/platform.h"
#include "server/class_factory.h"
#include "server/module_lock.h"

namespace {

class ClassFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakeInstances();
        baseline = ModuleLockCount();
        ASSERT_EQ(S_OK, CreateClassObject(CreateFakeInstance, IID_IClassFactory,
                                          reinterpret_cast<void**>(&factory)));
    }
    void TearDown() override {
        if (factory != nullptr) factory->Release();
        EXPECT_EQ(baseline, ModuleLockCount());
        EXPECT_EQ(0, fakeInstances.liveObjects.load());
    }

    IClassFactory* factory = nullptr;
    LONG baseline = 0;
};

// Checks that the first reference leaves the module unlocked, the step to two locks it once, and
// the step back to one unlocks it.
TEST_F(ClassFactoryTest, OnlyReferencesBeyondTheFirstLockTheModule) {
    EXPECT_EQ(baseline, ModuleLockCount());
    struct Step {
        bool addRef;
        ULONG count;
        LONG locks;
    };
    const Step steps[] = {{true, 2, 1},  {true, 3, 1}, {false, 2, 1},
                          {false, 1, 0}, {true, 2, 1}, {false, 1, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(step.count, step.addRef ? factory->AddRef() : factory->Release());
        EXPECT_EQ(baseline + step.locks, ModuleLockCount());
    }
}

// Checks CreateInstance's own checks: a null out pointer, and an outer object with any IID but
// IUnknown, are refused before the instance creator runs and without touching the lock count.
TEST_F(ClassFactoryTest, CreateInstanceRefusesBadArgumentsFirst) {
    // Any live object serves as the outer object: it is never called.
    IUnknown* outer = factory;
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
    for (const IID* iid : {&IID_IAudioProcessingObject, &IID_IClassFactory, &IID_IDispatch}) {
        void* out = outer;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, *iid, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(baseline, ModuleLockCount());
    }
    EXPECT_EQ(0, fakeInstances.calls.load());
}

// Checks that CreateInstance hands standalone and aggregated requests to the instance creator and
// returns its result unchanged.
TEST_F(ClassFactoryTest, CreateInstanceCallsTheInstanceCreator) {
    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK,
              factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(nullptr, fakeInstances.lastOuter);
    EXPECT_EQ(baseline + 1, ModuleLockCount());
    object->Release();

    IUnknown* outer = factory;
    ASSERT_EQ(S_OK,
              factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&object)));
    EXPECT_EQ(outer, fakeInstances.lastOuter);
    object->Release();

    void* out = &out;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
    fakeInstances.result = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, factory->CreateInstance(nullptr, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(4, fakeInstances.calls.load());
}

// Checks that LockServer raises and lowers the module lock count and always succeeds.
TEST_F(ClassFactoryTest, LockServerCountsLocks) {
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(5));
    EXPECT_EQ(baseline + 2, ModuleLockCount());
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(baseline, ModuleLockCount());
}

// Checks that the class object answers IUnknown and IClassFactory with the same pointer and
// nothing else.
TEST_F(ClassFactoryTest, QueryInterfaceAnswersItsOneEntry) {
    void* unknown = nullptr;
    ASSERT_EQ(S_OK, factory->QueryInterface(IID_IUnknown, &unknown));
    EXPECT_EQ(static_cast<void*>(factory), unknown);
    static_cast<IUnknown*>(unknown)->Release();
    void* out = &out;
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
}

// Checks CreateClassObject's failures: a null out pointer, an interface the class object does not
// have (the object is freed again), and natively a critical section that cannot be initialised.
TEST(CreateClassObjectTest, FailsCleanly) {
    const LONG baseline = ModuleLockCount();
    EXPECT_EQ(E_POINTER, CreateClassObject(CreateFakeInstance, IID_IUnknown, nullptr));
    void* out = &out;
    EXPECT_EQ(E_NOINTERFACE,
              CreateClassObject(CreateFakeInstance, IID_IAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
#ifndef _WIN32
    out = &out;
    portable::FailNextCriticalSectionInits(1);
    EXPECT_EQ(E_OUTOFMEMORY, CreateClassObject(CreateFakeInstance, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
#endif
    EXPECT_EQ(baseline, ModuleLockCount());
}

}  // namespace
