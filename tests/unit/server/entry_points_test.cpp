#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fake_instance.h"
#include "platform/platform.h"
#include "server/class_factory.h"
#include "server/entry_points.h"
#include "lfx/module_identity.h"
#include "server/module_lock.h"
#include "server/server_module.h"
#include "tests/support/skipped_in_this_build.h"

namespace {

const CLSID kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

std::atomic<int> classObjectsCreated{0};

HRESULT CountingClassObjectCreator(InstanceCreator createInstance, REFIID riid, void** ppv) {
    ++classObjectsCreated;
    return CreateClassObject(createInstance, riid, ppv);
}

// A module state of its own for each test, with the fake instance creator, so that every test
// starts with an empty class-object cache.
class GetClassObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakeInstances();
        classObjectsCreated = 0;
        baseline = ModuleLockCount();
        module = std::make_unique<CServerModule>(CreateFakeInstance);
        module->classTable[0].createClassObject = CountingClassObjectCreator;
    }
    void TearDown() override {
        module.reset();
        EXPECT_EQ(baseline, ModuleLockCount());
    }
    IUnknown* Cached() const { return module->classTable[0].classObject.load(); }

    std::unique_ptr<CServerModule> module;
    LONG baseline = 0;
};

// Checks that one class object is made and cached without locking the module, and that every call
// hands out that one object with a reference that does lock it.
TEST_F(GetClassObjectTest, HandsOutTheOneCachedClassObject) {
    IClassFactory* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(S_OK, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory,
                                   reinterpret_cast<void**>(&first)));
    ASSERT_EQ(S_OK, GetClassObject(*module, CLSID_ZAVOLFX, IID_IUnknown,
                                   reinterpret_cast<void**>(&second)));
    EXPECT_EQ(static_cast<IUnknown*>(first), second);
    EXPECT_EQ(second, Cached());
    EXPECT_EQ(1, classObjectsCreated.load());
    EXPECT_EQ(baseline + 1, ModuleLockCount());
    first->Release();
    second->Release();
    EXPECT_EQ(baseline, ModuleLockCount());
    EXPECT_NE(nullptr, Cached());
}

// Checks the refusals: a null out pointer, another class id (no class object is made), and an
// interface the class object lacks (the class object stays cached for the next call).
TEST_F(GetClassObjectTest, RefusesBadRequests) {
    EXPECT_EQ(E_POINTER, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory, nullptr));
    void* out = &out;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              GetClassObject(*module, kOtherClass, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, classObjectsCreated.load());

    out = &out;
    EXPECT_EQ(E_NOINTERFACE,
              GetClassObject(*module, CLSID_ZAVOLFX, IID_IAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
    IUnknown* cached = Cached();
    ASSERT_NE(nullptr, cached);
    ASSERT_EQ(S_OK, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory, &out));
    EXPECT_EQ(static_cast<void*>(cached), out);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(1, classObjectsCreated.load());
}

#ifndef _WIN32
// Checks that a class object that cannot be created leaves the cache empty and is tried again.
TEST_F(GetClassObjectTest, FailedCreationIsRetriedNextTime) {
    portable::FailNextCriticalSectionInits(1);
    void* out = &out;
    EXPECT_EQ(E_OUTOFMEMORY, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(nullptr, Cached());
    ASSERT_EQ(S_OK, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory, &out));
    EXPECT_EQ(Cached(), out);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(2, classObjectsCreated.load());
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, GetClassObjectTest, FailedCreationIsRetriedNextTime, NEEDS_STAND_INS)
#endif

// Checks that threads racing for the first class object all get the same one, made once.
TEST_F(GetClassObjectTest, ConcurrentFirstCallsMakeOneClassObject) {
    constexpr int kThreads = 8;
    std::vector<void*> results(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory, &results[i]);
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(1, classObjectsCreated.load());
    for (void* result : results) {
        EXPECT_EQ(Cached(), result);
        if (result != nullptr) static_cast<IUnknown*>(result)->Release();
    }
}

// Checks that ending the module releases the cached class object, which lives on for a client
// that still holds it and goes when that client releases it.
TEST_F(GetClassObjectTest, UnloadReleasesTheCachedClassObject) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, GetClassObject(*module, CLSID_ZAVOLFX, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
    module.reset();
    IUnknown* object = nullptr;
    EXPECT_EQ(S_OK,
              factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)));
    object->Release();
    EXPECT_EQ(0u, factory->Release());
}

// Checks that DllMain's answer refuses the load only at process attach after a failed start-up.
TEST(ModuleEntryTest, RefusesTheLoadOnlyAfterFailedStartup) {
    CServerModule good(CreateFakeInstance);
    EXPECT_FALSE(good.initFailed);
    for (DWORD reason :
         {DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH})
        EXPECT_EQ(TRUE, ModuleEntryResult(good, reason));
#ifndef _WIN32
    portable::FailNextCriticalSectionInits(1);
    CServerModule failed(CreateFakeInstance);
    EXPECT_TRUE(failed.initFailed);
    EXPECT_EQ(FALSE, ModuleEntryResult(failed, DLL_PROCESS_ATTACH));
    for (DWORD reason : {DLL_PROCESS_DETACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH})
        EXPECT_EQ(TRUE, ModuleEntryResult(failed, reason));
    void* out = &out;
    EXPECT_TRUE(FAILED(GetClassObject(failed, CLSID_ZAVOLFX, IID_IClassFactory, &out)));
    EXPECT_EQ(nullptr, out);
#endif
}

// Checks that DllCanUnloadNow follows the module lock count: objects, outside references to the
// class object and LockServer hold the module; the cached class object alone does not.
TEST(DllCanUnloadNowTest, FollowsTheModuleLockCount) {
    ASSERT_EQ(0, ModuleLockCount());
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_ZAVOLFX, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    IClassFactory* again = nullptr;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_ZAVOLFX, IID_IClassFactory,
                                      reinterpret_cast<void**>(&again)));
    EXPECT_EQ(factory, again);
    again->Release();

    void* out = &out;
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(factory, IID_IAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_ZAVOLFX, IID_IClassFactory,
                                      reinterpret_cast<void**>(&again)));
    EXPECT_EQ(S_OK, again->LockServer(FALSE));
    again->Release();
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    // A live object holds the module too.
    CServerModule module(CreateFakeInstance);
    IUnknown* object = nullptr;
    ASSERT_EQ(S_OK, GetClassObject(module, CLSID_ZAVOLFX, IID_IClassFactory, &out));
    factory = static_cast<IClassFactory*>(out);
    ASSERT_EQ(S_OK,
              factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)));
    factory->Release();
    EXPECT_EQ(S_FALSE, DllCanUnloadNow());
    object->Release();
    EXPECT_EQ(S_OK, DllCanUnloadNow());

    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, DllGetClassObject(kOtherClass, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
}

}  // namespace
