#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apo/registration.h"
#include "lfx/lfx_apo_registration.h"
#include "lfx/module_identity.h"
#include "apo_test_support.h"
#include "tests/support/skipped_in_this_build.h"

namespace {

using WString = std::basic_string<WCHAR>;

// Class ids of the tests' own, so that runs under Wine never touch the module's real key, which
// other test programs may be registering at the same time.
constexpr CLSID kTestClsid = {0x5A7E0A90, 0x1D2C, 0x4E11, {0x9B, 0x01, 0x6F, 0x10, 0x22, 0x33, 0x44, 0x55}};
constexpr CLSID kOtherTestClsid = {0x5A7E0A91, 0x1D2C, 0x4E11, {0x9B, 0x01, 0x6F, 0x10, 0x22, 0x33, 0x44, 0x56}};

const WString kParent = WIDE("AudioEngine\\AudioProcessingObjects");

WString GuidText(REFGUID guid) {
    WCHAR text[39];
    StringFromGUID2(guid, text, 39);
    return WString(text);
}

WString KeyPath(REFCLSID clsid) { return kParent + WIDE("\\") + GuidText(clsid); }

bool KeyExists(const WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct Value {
    bool found = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

Value ReadValue(const WString& path, const WString& name) {
    Value value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.found = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size) ==
                      ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return value;
}

struct Counts {
    DWORD subkeys = 0;
    DWORD values = 0;
};

Counts CountsOf(const WString& path) {
    Counts counts;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return counts;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &counts.subkeys, nullptr, nullptr, &counts.values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return counts;
}

std::vector<BYTE> TextData(const WString& text) {
    std::vector<BYTE> data((text.size() + 1) * sizeof(WCHAR), 0);
    std::memcpy(data.data(), text.c_str(), text.size() * sizeof(WCHAR));
    return data;
}

std::vector<BYTE> NumberData(DWORD number) {
    std::vector<BYTE> data(sizeof(number));
    std::memcpy(data.data(), &number, sizeof(number));
    return data;
}

struct Expected {
    WString name;
    DWORD type;
    std::vector<BYTE> data;
};

// The values of the effect host's record, in the order they are written.
std::vector<Expected> HostValues() {
    return {
        {WIDE("FriendlyName"), REG_SZ, TextData(WIDE("ZAVO LFX APO"))},
        {WIDE("Copyright"), REG_SZ, TextData(WIDE("Copyright (c) ZAVO"))},
        {WIDE("MajorVersion"), REG_DWORD, NumberData(1)},
        {WIDE("MinorVersion"), REG_DWORD, NumberData(0)},
        {WIDE("Flags"), REG_DWORD, NumberData(0xC)},
        {WIDE("MinInputConnections"), REG_DWORD, NumberData(1)},
        {WIDE("MaxInputConnections"), REG_DWORD, NumberData(1)},
        {WIDE("MinOutputConnections"), REG_DWORD, NumberData(1)},
        {WIDE("MaxOutputConnections"), REG_DWORD, NumberData(1)},
        {WIDE("MaxInstances"), REG_DWORD, NumberData(0xFFFFFFFFu)},
        {WIDE("NumAPOInterfaces"), REG_DWORD, NumberData(1)},
        {WIDE("APOInterface0"), REG_SZ, TextData(WIDE("{F838149A-8501-4BDF-8278-5C51CF973A46}"))},
    };
}

void ExpectValues(const WString& path, const std::vector<Expected>& expected) {
    for (const Expected& e : expected) {
        const Value value = ReadValue(path, e.name);
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        EXPECT_TRUE(value.found);
        EXPECT_EQ(e.type, value.type);
        EXPECT_EQ(e.data, value.data);
    }
}

#ifndef _WIN32
// The in-memory registry keeps values in the order they were first written.
void ExpectValueOrder(const WString& path, const std::vector<Expected>& expected) {
    const auto values = portable::registry::Values(path);
    ASSERT_EQ(expected.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(values[i].name == expected[i].name) << i;
}
#endif

// The effect host's record under a test class id.
CRegApoProperties TestRecord() {
    CRegApoProperties record = LfxApoRegistration;
    record.clsid = kTestClsid;
    return record;
}

class ApoRegistration : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        portable::registry::Reset();
#endif
        RemoveTestKeys();
    }
    void TearDown() override {
        RemoveTestKeys();
#ifndef _WIN32
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
        portable::registry::Reset();
#endif
    }
    static void RemoveTestKeys() {
        for (const CLSID* clsid : {&kTestClsid, &kOtherTestClsid}) {
            RegDeleteKeyW(HKEY_CLASSES_ROOT, (KeyPath(*clsid) + WIDE("\\Child")).c_str());
            RegDeleteKeyW(HKEY_CLASSES_ROOT, KeyPath(*clsid).c_str());
        }
    }
    static void AddStrayValue(const WString& path) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_WRITE, nullptr, &key, nullptr));
        const DWORD stray = 7;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, WIDE("Stray"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stray), 4));
        RegCloseKey(key);
    }
};

// Checks that a record becomes one key under its braced class id with exactly the twelve values,
// their types and data, and no subkey.
TEST_F(ApoRegistration, WritesTheTwelveValues) {
#ifndef _WIN32
    ASSERT_FALSE(KeyExists(kParent));
#endif
    const CRegApoProperties record = TestRecord();
    ASSERT_EQ(S_OK, RegisterApo(&record));
    const WString path = KeyPath(kTestClsid);
    ExpectValues(path, HostValues());
    EXPECT_EQ(12u, CountsOf(path).values);
    EXPECT_EQ(0u, CountsOf(path).subkeys);
#ifndef _WIN32
    ExpectValueOrder(path, HostValues());
#endif
}

#ifndef _WIN32
// Checks the module's own record under its own class id (in the in-memory registry only, so that
// no other program's registration is disturbed).
TEST_F(ApoRegistration, WritesTheModuleRecordUnderItsClassId) {
    ASSERT_EQ(S_OK, RegisterApo(&LfxApoRegistration));
    const WString path = kParent + WIDE("\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}");
    ExpectValues(path, HostValues());
    EXPECT_EQ(12u, CountsOf(path).values);
    EXPECT_EQ(S_OK, UnregisterApo(CLSID_ZAVOLFX));
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, ApoRegistration, WritesTheModuleRecordUnderItsClassId,
                      "would overwrite a registered module's record; the Wine-only tests check it in a fresh prefix")
#endif

// Checks that registering again gives the same key and values as once, dropping values added in
// between.
TEST_F(ApoRegistration, RegisteringAgainReplacesTheKey) {
    const CRegApoProperties record = TestRecord();
    ASSERT_EQ(S_OK, RegisterApo(&record));
    const WString path = KeyPath(kTestClsid);
    AddStrayValue(path);
    EXPECT_EQ(13u, CountsOf(path).values);
    ASSERT_EQ(S_OK, RegisterApo(&record));
    EXPECT_EQ(12u, CountsOf(path).values);
    EXPECT_FALSE(ReadValue(path, WIDE("Stray")).found);
    ExpectValues(path, HostValues());
}

// Checks that a class key with a subkey, which cannot be deleted beforehand, is written into in
// place and keeps its subkey.
TEST_F(ApoRegistration, WritesIntoAKeyThatHasSubkeys) {
    const WString path = KeyPath(kTestClsid);
    AddStrayValue(path + WIDE("\\Child"));
    const CRegApoProperties record = TestRecord();
    ASSERT_EQ(S_OK, RegisterApo(&record));
    EXPECT_TRUE(KeyExists(path + WIDE("\\Child")));
    EXPECT_EQ(1u, CountsOf(path).subkeys);
    ExpectValues(path, HostValues());
}

// Checks that unregistering removes the key, and a second time answers the not-found error.
TEST_F(ApoRegistration, UnregisteringTwiceFindsNothingTheSecondTime) {
    const CRegApoProperties record = TestRecord();
    ASSERT_EQ(S_OK, RegisterApo(&record));
    EXPECT_EQ(S_OK, UnregisterApo(kTestClsid));
    EXPECT_FALSE(KeyExists(KeyPath(kTestClsid)));
    EXPECT_EQ(static_cast<HRESULT>(0x80070002u), UnregisterApo(kTestClsid));
    EXPECT_EQ(static_cast<HRESULT>(0x80070002u), UnregisterApo(kOtherTestClsid));
}

// Checks that every interface id of a longer record is written, indexed from 0 in order.
TEST_F(ApoRegistration, WritesEveryInterfaceId) {
    struct ThreeInterfaces {
        CRegApoProperties record;
        IID more[2];
    } three{TestRecord(), {IID_IAudioMediaType, IID_IUnknown}};
    three.record.clsid = kOtherTestClsid;
    three.record.u32NumAPOInterfaces = 3;
    ASSERT_EQ(S_OK, RegisterApo(&three.record));
    const WString path = KeyPath(kOtherTestClsid);
    ExpectValues(path, {
                           {WIDE("NumAPOInterfaces"), REG_DWORD, NumberData(3)},
                           {WIDE("APOInterface0"), REG_SZ, TextData(WIDE("{F838149A-8501-4BDF-8278-5C51CF973A46}"))},
                           {WIDE("APOInterface1"), REG_SZ, TextData(WIDE("{4E997F73-B71F-4798-873B-ED7DFCF15B4D}"))},
                           {WIDE("APOInterface2"), REG_SZ, TextData(WIDE("{00000000-0000-0000-C000-000000000046}"))},
                       });
    EXPECT_EQ(14u, CountsOf(path).values);
}

// Checks that the record's texts are cut to 255 characters and terminated, and that a record whose
// text fills its field without a terminator is refused before anything is changed.
TEST_F(ApoRegistration, KeepsTextsWithinTheirFields) {
    const WString longName(300, WIDE('n'));
    const CRegApoProperties cut(kTestClsid, longName.c_str(), nullptr, 1, 0, IID_IZAVOLFX, APO_FLAG_DEFAULT, 1, 1,
                                1, 1, 1);
    EXPECT_EQ(WString(255, WIDE('n')), WString(cut.szFriendlyName));
    EXPECT_EQ(0, cut.szCopyrightInfo[0]);
    EXPECT_EQ(1u, cut.u32NumAPOInterfaces);
    EXPECT_TRUE(IsEqualGUID(IID_IZAVOLFX, cut.iidAPOInterfaceList[0]));
    ASSERT_EQ(S_OK, RegisterApo(&cut));
    ExpectValues(KeyPath(kTestClsid), {{WIDE("FriendlyName"), REG_SZ, TextData(WString(255, WIDE('n')))},
                                       {WIDE("Copyright"), REG_SZ, TextData(WString())}});

    for (int field = 0; field < 2; ++field) {
        CRegApoProperties unterminated = cut;
        WCHAR* text = field == 0 ? unterminated.szFriendlyName : unterminated.szCopyrightInfo;
        for (int i = 0; i < 256; ++i) text[i] = WIDE('x');
        EXPECT_EQ(E_INVALIDARG, RegisterApo(&unterminated));
        EXPECT_EQ(12u, CountsOf(KeyPath(kTestClsid)).values);
    }
    EXPECT_EQ(E_POINTER, RegisterApo(nullptr));
}

#ifndef _WIN32
// Checks that missing write access is reported as the access error and changes nothing.
TEST_F(ApoRegistration, ReportsAccessDenied) {
    const CRegApoProperties record = TestRecord();
    portable::registry::DenyWriteAccess(u"");
    EXPECT_EQ(static_cast<HRESULT>(0x80070005u), RegisterApo(&record));
    EXPECT_FALSE(KeyExists(kParent));

    portable::registry::Reset();
    ASSERT_EQ(S_OK, RegisterApo(&record));
    portable::registry::DenyWriteAccess(kParent);
    EXPECT_EQ(static_cast<HRESULT>(0x80070005u), RegisterApo(&record));
    EXPECT_EQ(static_cast<HRESULT>(0x80070005u), UnregisterApo(kTestClsid));
    EXPECT_TRUE(KeyExists(KeyPath(kTestClsid)));
    EXPECT_EQ(12u, CountsOf(KeyPath(kTestClsid)).values);
}

// Checks that the first failing registry call ends the operation with its error, keeps what was
// written before it, closes every key, and that the failing deletion before re-creating is
// ignored.
TEST_F(ApoRegistration, StopsAtTheFirstFailingCall) {
    using portable::registry::Call;
    constexpr LSTATUS kError = ERROR_CANTWRITE;
    struct Case {
        const char* name;
        Call call;
        int nth;
        HRESULT expected;
        bool keyExists;
        DWORD valuesWritten;
    } const cases[] = {
        {"parent key", Call::Create, 1, HRESULT_FROM_WIN32(kError), false, 0},
        {"class key", Call::Create, 2, HRESULT_FROM_WIN32(kError), false, 0},
        {"deleting the old key", Call::DeleteKey, 1, S_OK, true, 12},
        {"friendly name", Call::SetValue, 1, HRESULT_FROM_WIN32(kError), true, 0},
        {"flags", Call::SetValue, 5, HRESULT_FROM_WIN32(kError), true, 4},
        {"interface id", Call::SetValue, 12, HRESULT_FROM_WIN32(kError), true, 11},
    };
    const CRegApoProperties record = TestRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portable::registry::Reset();
        portable::registry::FailCall(c.call, c.nth, kError);
        EXPECT_EQ(c.expected, RegisterApo(&record));
        EXPECT_EQ(c.keyExists, KeyExists(KeyPath(kTestClsid)));
        EXPECT_EQ(c.valuesWritten, CountsOf(KeyPath(kTestClsid)).values);
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
    }

    for (Call call : {Call::Open, Call::DeleteKey}) {
        portable::registry::Reset();
        ASSERT_EQ(S_OK, RegisterApo(&record));
        portable::registry::FailCall(call, 1, kError);
        EXPECT_EQ(HRESULT_FROM_WIN32(kError), UnregisterApo(kTestClsid));
        EXPECT_TRUE(KeyExists(KeyPath(kTestClsid)));
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
    }

    portable::registry::Reset();
    EXPECT_EQ(static_cast<HRESULT>(0x80070002u), UnregisterApo(kTestClsid));
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, ApoRegistration, ReportsAccessDenied, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST_F, ApoRegistration, StopsAtTheFirstFailingCall, NEEDS_STAND_INS)
#endif

}  // namespace
