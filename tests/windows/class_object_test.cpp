#include <gtest/gtest.h>

#include "module_under_test.h"

namespace {

using namespace module_test;

const CLSID kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kAudioProcessingObject = {
    0xFD7F2B29, 0x24D0, 0x4B5C, {0xB1, 0x77, 0x59, 0x2C, 0x39, 0xF9, 0xCA, 0x10}};

// Each test loads the module afresh, so its class-object cache and lock count start empty.
class ClassObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.Loaded()); }

    IClassFactory* GetFactory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(S_OK, module.getClassObject(kClassId, IID_IClassFactory,
                                              reinterpret_cast<void**>(&factory)));
        return factory;
    }

    LoadedModule module{DllPath()};
};

// Checks that every DllGetClassObject hands out the same cached class object, for IClassFactory
// and IUnknown alike.
TEST_F(ClassObjectTest, HandsOutTheSameClassObject) {
    IClassFactory* first = GetFactory();
    IClassFactory* second = GetFactory();
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK,
              module.getClassObject(kClassId, IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(static_cast<IUnknown*>(first), unknown);
    unknown->Release();
    second->Release();
    first->Release();
    EXPECT_EQ(S_OK, module.canUnloadNow());
}

// Checks the refusals of DllGetClassObject, and that an interface the class object lacks leaves
// the cached class object in place for the next call.
TEST_F(ClassObjectTest, RefusesOtherClassesAndInterfaces) {
    EXPECT_EQ(E_POINTER, module.getClassObject(kClassId, IID_IClassFactory, nullptr));
    void* out = &out;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              module.getClassObject(kOtherClass, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, module.getClassObject(kClassId, IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    IClassFactory* first = GetFactory();
    first->Release();
    IClassFactory* second = GetFactory();
    EXPECT_EQ(first, second);
    second->Release();
}

// Checks DllCanUnloadNow through a client's sequence: free at load, held by a reference to the
// class object and by LockServer, free again once both are given back.
TEST_F(ClassObjectTest, CanUnloadNowFollowsClientReferences) {
    EXPECT_EQ(S_OK, module.canUnloadNow());
    IClassFactory* factory = GetFactory();
    EXPECT_EQ(S_FALSE, module.canUnloadNow());
    factory->Release();
    EXPECT_EQ(S_OK, module.canUnloadNow());

    factory = GetFactory();
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_EQ(S_FALSE, module.canUnloadNow());
    factory = GetFactory();
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory->Release();
    EXPECT_EQ(S_OK, module.canUnloadNow());
}

// Checks that aggregation asking for anything but IUnknown is refused before an object exists.
TEST_F(ClassObjectTest, RefusesAggregationForOtherInterfaces) {
    IClassFactory* factory = GetFactory();
    void* out = &out;
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(factory, kAudioProcessingObject, &out));
    EXPECT_EQ(nullptr, out);
    factory->Release();
    EXPECT_EQ(S_OK, module.canUnloadNow());
}

}  // namespace
