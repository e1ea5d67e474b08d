/*
 * Unit tests for MemoryPropertyStore, an IPropertyStore that keeps its values in memory. The
 * fixture gives a test its own store, and the test writes through SetUInt32, SetString or SetValue
 * and reads back through GetValue, GetCount and GetAt. A string read from the store belongs to the
 * caller, so the tests clear the variant before they use it again.
 */
#include "tools/host/memory_property_store.h"

#include <gtest/gtest.h>

#include "tools/property_keys.h"

namespace {

using lfxhost::MemoryPropertyStore;

// `name` must be in the table of settings, since the result of the lookup is dereferenced
// unchecked.
const PROPERTYKEY& Key(const char* name) { return lfxhost::FindSettingKey(name)->key; }

// gtest builds a new fixture for each test, so keys set in one test are absent in the next.
class MemoryPropertyStoreTest : public ::testing::Test {
protected:
    // Drops the reference that Create gave; a test must release what it adds itself.
    ~MemoryPropertyStoreTest() override { store->Release(); }
    MemoryPropertyStore* store = MemoryPropertyStore::Create();
};

// Checks that values come back as the caller's own copies, and absent keys as VT_EMPTY with S_OK.
TEST_F(MemoryPropertyStoreTest, GetValueReturnsCopies) {
    const WCHAR text[] = WIDE("{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}");
    ASSERT_EQ(store->SetUInt32(Key("PKEY_Lfx_MultiOutEnable"), 7), S_OK);
    ASSERT_EQ(store->SetString(Key("PKEY_FX_PostMixEffectClsid"), text), S_OK);

    PROPVARIANT value;
    ASSERT_EQ(store->GetValue(Key("PKEY_Lfx_MultiOutEnable"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_UI4);
    EXPECT_EQ(value.ulVal, 7u);
    PropVariantClear(&value);

    ASSERT_EQ(store->GetValue(Key("PKEY_FX_PostMixEffectClsid"), &value), S_OK);
    // Fatal, because the next line writes through pwszVal, which is a valid pointer only for a
    // string.
    ASSERT_EQ(value.vt, VT_LPWSTR);
    value.pwszVal[0] = WCHAR('x');  // the caller's copy: the store keeps its own
    PropVariantClear(&value);
    ASSERT_EQ(store->GetValue(Key("PKEY_FX_PostMixEffectClsid"), &value), S_OK);
    EXPECT_EQ(std::basic_string<WCHAR>(value.pwszVal), std::basic_string<WCHAR>(text));
    PropVariantClear(&value);

    // PropVariantClear has just left VT_EMPTY here, so another type is set to prove that GetValue
    // writes the answer.
    value.vt = VT_UI4;
    ASSERT_EQ(store->GetValue(Key("PKEY_Lfx_StereoOutSelect"), &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
}

// Checks SetValue: a new value replaces the old one of either type, VT_EMPTY removes the key, and
// the store's count and keys follow; other types are refused.
TEST_F(MemoryPropertyStoreTest, SetValueReplacesRemovesAndRefuses) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_UI4;
    value.ulVal = 1;
    ASSERT_EQ(store->SetValue(Key("PKEY_Lfx_MultiOutEnable"), value), S_OK);
    ASSERT_EQ(store->SetValue(Key("PKEY_Lfx_StereoOutEnable"), value), S_OK);
    // Replaces the number with a string under the same key, so the count below is 2 and not 3.
    ASSERT_EQ(store->SetString(Key("PKEY_Lfx_MultiOutEnable"), WIDE("on")), S_OK);

    DWORD count = 0;
    ASSERT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    PROPERTYKEY key{};
    ASSERT_EQ(store->GetAt(1, &key), S_OK);
    // The replaced key keeps its place at index 0; had it been removed and appended, it would
    // stand here at index 1.
    EXPECT_EQ(key.pid, Key("PKEY_Lfx_StereoOutEnable").pid);
    EXPECT_EQ(store->GetAt(2, &key), E_INVALIDARG);

    PROPVARIANT read;
    ASSERT_EQ(store->GetValue(Key("PKEY_Lfx_MultiOutEnable"), &read), S_OK);
    EXPECT_EQ(read.vt, VT_LPWSTR);
    PropVariantClear(&read);

    // Only the type matters for removal: ulVal still holds 1.
    value.vt = VT_EMPTY;
    ASSERT_EQ(store->SetValue(Key("PKEY_Lfx_MultiOutEnable"), value), S_OK);
    ASSERT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    value.vt = VT_I4;
    EXPECT_EQ(store->SetValue(Key("PKEY_Lfx_MultiOutEnable"), value), E_INVALIDARG);
    value.vt = VT_LPWSTR;
    // A string type without a string is refused as a bad argument, while SetString answers a null
    // pointer with E_POINTER.
    value.pwszVal = nullptr;
    EXPECT_EQ(store->SetValue(Key("PKEY_Lfx_MultiOutEnable"), value), E_INVALIDARG);
}

// Checks the object identity and the null-pointer answers.
TEST_F(MemoryPropertyStoreTest, AnswersInterfacesAndNullPointers) {
    void* object = nullptr;
    ASSERT_EQ(store->QueryInterface(IID_IPropertyStore, &object), S_OK);
    EXPECT_EQ(object, static_cast<IPropertyStore*>(store));
    // Returns the reference QueryInterface added, so that the fixture's Release is the last one.
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(store->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(store->GetValue(Key("PKEY_Lfx_MultiOutEnable"), nullptr), E_POINTER);
    EXPECT_EQ(store->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(store->GetAt(0, nullptr), E_POINTER);
    EXPECT_EQ(store->SetString(Key("PKEY_Lfx_MultiOutEnable"), nullptr), E_POINTER);
    EXPECT_EQ(store->Commit(), S_OK);
}

}  // namespace
