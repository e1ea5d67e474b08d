/*
 * Loads the type library embedded in the module's file through the platform's own loader and
 * compares what it declares with expected ids, names, flags and order. The fixture opens the
 * library before each test and releases it afterwards; the tests look types up by guid and walk
 * from one to the next through reference handles. Two helpers turn the strings the platform hands
 * out into owned C++ values. Descriptors go back to the object that issued them, and interface
 * pointers are released once the test has finished with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module_under_test.h"
// Header-only constants: the program still links none of the module's code.
#include "lfx/module_identity.h"

namespace {

using namespace module_test;

const IID kNotificationClient = {
    0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};
const IID kSystemEffects = {
    0x5FA00F27, 0xADD6, 0x499A, {0x8A, 0x9D, 0x6B, 0x98, 0x52, 0x1F, 0xA7, 0x5B}};
// Only compared with the class's interface list, while the two ids above also serve to look their
// types up in the library.
const IID kCustomFormats = {
    0xB1176E34, 0xBB7F, 0x4F05, {0xBE, 0xBD, 0x1B, 0x18, 0xA5, 0x34, 0xE0, 0x97}};

// Starts out empty with no help file, which is also what a failed lookup yields, so a failure
// shows up as a name mismatch in the test.
struct Documentation {
    std::wstring name;
    std::wstring text;
    bool hasHelpFile = false;
};

// Takes ownership of the string: copies it, then frees the original, so the caller must not use
// the pointer afterwards. A null BSTR stands for an empty string and gives an empty result;
// SysFreeString accepts null.
std::wstring Take(BSTR text) {
    std::wstring result = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return result;
}

// A template because ITypeLib and ITypeInfo share no base that declares GetDocumentation, though
// both offer it with the same parameters. Pass MEMBERID_NIL (-1) to describe the library or type
// itself, or a member's id to describe that member.
template <typename Described>
Documentation Describe(Described* described, MEMBERID member) {
    BSTR name = nullptr, text = nullptr, helpFile = nullptr;
    DWORD context = 0;
    Documentation documentation;
    if (SUCCEEDED(described->GetDocumentation(member, &name, &text, &context, &helpFile))) {
        // Only the presence of a help file matters, so it is noted before the string is freed
        // below.
        documentation.hasHelpFile = helpFile != nullptr;
        documentation.name = Take(name);
        documentation.text = Take(text);
        SysFreeString(helpFile);
    }
    return documentation;
}

class TypeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, LoadTypeLib(DllPath().c_str(), &library)); }
    // GoogleTest calls this even when the assertion in SetUp failed, and then the pointer may
    // still be null.
    void TearDown() override {
        if (library != nullptr) library->Release();
    }

    // Returns a reference the caller must release, or null when the guid is not found. It uses
    // EXPECT because ASSERT macros need a function returning void; callers therefore assert on the
    // pointer before using it.
    ITypeInfo* TypeOf(REFGUID guid) {
        ITypeInfo* info = nullptr;
        EXPECT_EQ(S_OK, library->GetTypeInfoOfGuid(guid, &info));
        return info;
    }

    ITypeLib* library = nullptr;
};

// Checks the library's attributes: id, version 1.0, US English, 64-bit, no flags, its name and
// help string and no help file.
TEST_F(TypeLibraryTest, LibraryAttributes) {
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(kLibraryId, attributes->guid));
    EXPECT_EQ(0x0409u, attributes->lcid);
    EXPECT_EQ(SYS_WIN64, attributes->syskind);
    EXPECT_EQ(1, attributes->wMajorVerNum);
    EXPECT_EQ(0, attributes->wMinorVerNum);
    // The platform adds LIBFLAG_FHASDISKIMAGE to every library it loads from a file; the library
    // itself declares no flags.
    EXPECT_EQ(0, attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE);
    library->ReleaseTLibAttr(attributes);

    // Member id -1 asks for the documentation of the library as a whole rather than of one of its
    // types.
    const Documentation documentation = Describe(library, -1);
    EXPECT_EQ(L"ZAVOLFXAPOLib", documentation.name);
    EXPECT_EQ(L"ZAVOLFXAPO 1.0 Type Library", documentation.text);
    EXPECT_FALSE(documentation.hasHelpFile);
}

// Checks that the library, its class and IZAVOLFX carry the ids of the module's one definition,
// which zavolfxapo.idl spells out again because widl cannot read it.
TEST_F(TypeLibraryTest, IdsAgreeWithTheModuleIdentity) {
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(LIBID_ZAVOLFXAPOLib, attributes->guid));
    library->ReleaseTLibAttr(attributes);
    const std::pair<const GUID*, const wchar_t*> named[] = {{&CLSID_ZAVOLFX, L"ZAVOLFX"},
                                                            {&IID_IZAVOLFX, L"IZAVOLFX"}};
    for (const auto& [id, name] : named) {
        ITypeInfo* info = nullptr;
        ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(*id, &info)) << name;
        // One side is a std::wstring, so the comparison is by content and not by pointer.
        EXPECT_EQ(name, Describe(info, MEMBERID_NIL).name);
        info->Release();
    }
}

// Checks the class: creatable, its help string, and its four interfaces in order with IZAVOLFX
// as the default.
TEST_F(TypeLibraryTest, ClassListsItsFourInterfacesInOrder) {
    ITypeInfo* coclass = TypeOf(kClassId);
    ASSERT_NE(nullptr, coclass);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
    EXPECT_NE(0, attributes->wTypeFlags & TYPEFLAG_FCANCREATE);
    // Fatal on a mismatch, because the loop below asks for exactly the indexes 0 to 3.
    ASSERT_EQ(4, attributes->cImplTypes);
    coclass->ReleaseTypeAttr(attributes);
    const Documentation documentation = Describe(coclass, MEMBERID_NIL);
    EXPECT_EQ(L"ZAVOLFX", documentation.name);
    EXPECT_EQ(L"ZAVOLFX Class", documentation.text);

    // The position is part of the check: entry i must match the class's implemented type i.
    const IID* expected[] = {&kInterfaceId, &kNotificationClient, &kSystemEffects, &kCustomFormats};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        HREFTYPE reference = 0;
        ITypeInfo* implemented = nullptr;
        // An implemented type is reached in two steps: its index gives a reference handle, and the
        // handle gives the type description, which is a new reference to release.
        ASSERT_EQ(S_OK, coclass->GetRefTypeOfImplType(i, &reference));
        ASSERT_EQ(S_OK, coclass->GetRefTypeInfo(reference, &implemented));
        TYPEATTR* implementedAttributes = nullptr;
        ASSERT_EQ(S_OK, implemented->GetTypeAttr(&implementedAttributes));
        EXPECT_TRUE(IsEqualGUID(*expected[i], implementedAttributes->guid));
        implemented->ReleaseTypeAttr(implementedAttributes);
        implemented->Release();
        INT flags = 0;
        ASSERT_EQ(S_OK, coclass->GetImplTypeFlags(i, &flags));
        // Checks both directions: at index 0 the default flag must be set, and at 1, 2 and 3 it
        // must be clear, so a second default interface also fails.
        EXPECT_EQ(i == 0, (flags & IMPLTYPEFLAG_FDEFAULT) != 0);
    }
    coclass->Release();
}

// Checks IZAVOLFX: dual, non-extensible, automation-compatible, derived from IUnknown, with its
// help string and no operations of its own. A dual interface is described twice; the interface
// half carries the declaration.
TEST_F(TypeLibraryTest, ModuleInterfaceIsDualAndEmpty) {
    // Looking a dual interface up by its guid gives the dispatch half, which the type kind below
    // confirms.
    ITypeInfo* dispatch = TypeOf(kInterfaceId);
    ASSERT_NE(nullptr, dispatch);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, dispatch->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_DISPATCH, attributes->typekind);
    EXPECT_NE(0, attributes->wTypeFlags & TYPEFLAG_FDUAL);
    dispatch->ReleaseTypeAttr(attributes);
    const Documentation documentation = Describe(dispatch, MEMBERID_NIL);
    EXPECT_EQ(L"IZAVOLFX", documentation.name);
    EXPECT_EQ(L"IZAVOLFX Interface", documentation.text);

    HREFTYPE reference = 0;
    ITypeInfo* info = nullptr;
    // Index -1 is the platform's special request for the other half of a dual interface, here the
    // one of kind TKIND_INTERFACE. Both halves carry the same guid.
    ASSERT_EQ(S_OK, dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference));
    ASSERT_EQ(S_OK, dispatch->GetRefTypeInfo(reference, &info));
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_INTERFACE, attributes->typekind);
    EXPECT_TRUE(IsEqualGUID(kInterfaceId, attributes->guid));
    const WORD expectedFlags = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;
    // Masking requires all three flags but tolerates others. They are 0x40, 0x80 and 0x100,
    // together 0x1C0: a value of 0x11C0 passes, while 0x140 leaves 0x140 after the mask and fails.
    EXPECT_EQ(expectedFlags, attributes->wTypeFlags & expectedFlags);
    // Counts only functions the interface declares itself, so the ones inherited from IUnknown do
    // not appear. The single implemented type on the next line is that base.
    EXPECT_EQ(0, attributes->cFuncs);
    EXPECT_EQ(1, attributes->cImplTypes);
    info->ReleaseTypeAttr(attributes);

    ITypeInfo* base = nullptr;
    ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(0, &reference));
    ASSERT_EQ(S_OK, info->GetRefTypeInfo(reference, &base));
    ASSERT_EQ(S_OK, base->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(IID_IUnknown, attributes->guid));
    base->ReleaseTypeAttr(attributes);
    base->Release();
    info->Release();
    dispatch->Release();
}

// Checks that the platform interfaces the class names are declared with their operations:
// IMMNotificationClient's five, in order, and IAudioSystemEffects' none.
TEST_F(TypeLibraryTest, PlatformInterfacesAreDeclared) {
    ITypeInfo* client = TypeOf(kNotificationClient);
    ASSERT_NE(nullptr, client);
    const std::vector<std::wstring> expected = {L"OnDeviceStateChanged", L"OnDeviceAdded",
                                                L"OnDeviceRemoved", L"OnDefaultDeviceChanged",
                                                L"OnPropertyValueChanged"};
    std::vector<std::wstring> names;
    // Runs until the index passes the last function. With five functions, index 5 fails and ends
    // the loop; a missing, extra or reordered one makes the list differ from the expected names.
    for (UINT i = 0;; ++i) {
        FUNCDESC* function = nullptr;
        if (FAILED(client->GetFuncDesc(i, &function))) break;
        // The descriptor holds only the member id, so the name takes a second lookup, made before
        // the descriptor is released.
        names.push_back(Describe(client, function->memid).name);
        client->ReleaseFuncDesc(function);
    }
    EXPECT_EQ(expected, names);
    client->Release();

    ITypeInfo* effects = TypeOf(kSystemEffects);
    ASSERT_NE(nullptr, effects);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, effects->GetTypeAttr(&attributes));
    EXPECT_EQ(0, attributes->cFuncs);
    effects->ReleaseTypeAttr(attributes);
    effects->Release();
}

}  // namespace
