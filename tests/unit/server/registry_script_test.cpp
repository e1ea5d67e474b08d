#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/registry_script.h"
#include "test_registry.h"
#include "wide_text.h"
#include "tests/support/skipped_in_this_build.h"

namespace {

using test_registry::KeyExists;
using test_registry::ReadString;
using test_registry::SubkeyNames;
using test_registry::ValueNames;

const HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const WString kRoot = WIDE("ZavoScriptTest");

WString Path(const char* below) { return kRoot + WIDE("\\") + Wide(below); }

std::string Text(const WString& value) {
    std::string text;
    for (WCHAR c : value) text.push_back(static_cast<char>(c));
    return text;
}

std::string StringAt(const WString& path, const char* name = nullptr) {
    WString value;
    const WString valueName = name == nullptr ? WString() : Wide(name);
    if (!ReadString(path, name == nullptr ? nullptr : valueName.c_str(), &value))
        return "<missing>";
    return Text(value);
}

// Names sorted: the registry's enumeration order is not part of what is checked.
std::vector<std::string> Texts(const std::vector<WString>& names) {
    std::vector<std::string> texts;
    for (const WString& name : names) texts.push_back(Text(name));
    std::sort(texts.begin(), texts.end());
    return texts;
}

class RegistryScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        portable::registry::Reset();
#endif
        test_registry::DeleteTree(kRoot);
    }
    void TearDown() override {
        test_registry::DeleteTree(kRoot);
#ifndef _WIN32
        EXPECT_EQ(0, portable::registry::OpenHandleCount());
#endif
    }

    static HRESULT Run(const std::string& script, bool doRegister,
                       const std::vector<ScriptVariable>& variables = {}) {
        return RunRegistryScript(Wide(script), variables, doRegister);
    }
};

// Checks that registration creates the keys and writes default and named values as strings, with
// quoted names and doubled quotes read as one.
TEST_F(RegistryScriptTest, RegistersKeysAndValues) {
    ASSERT_EQ(S_OK, Run("HKCR\n{\n  ZavoScriptTest = s 'top'\n  {\n"
                        "    'Quoted Key' = s 'it''s'\n"
                        "    Child\n    {\n      val Named = s 'value'\n"
                        "      Grandchild = s 'deep'\n    }\n"
                        "    val After = s 'later'\n  }\n}\n",
                        true));
    EXPECT_EQ("top", StringAt(kRoot));
    EXPECT_EQ("it's", StringAt(Path("Quoted Key")));
    EXPECT_EQ("value", StringAt(Path("Child"), "Named"));
    EXPECT_EQ("deep", StringAt(Path("Child\\Grandchild")));
    EXPECT_EQ("later", StringAt(kRoot, "After"));
    EXPECT_EQ((std::vector<std::string>{"Child", "Quoted Key"}), Texts(SubkeyNames(kRoot)));
    EXPECT_EQ((std::vector<std::string>{"", "After"}), Texts(ValueNames(kRoot)));
    EXPECT_EQ((std::vector<std::string>{"Named"}), Texts(ValueNames(Path("Child"))));
}

// Checks that variables are replaced without regard to case, that a quote in a value reaches the
// registry as one quote, and that %% stands for a percent sign.
TEST_F(RegistryScriptTest, ReplacesVariables) {
    const std::vector<ScriptVariable> variables = {{WIDE("MODULE"), Wide("C:\\it's here\\z.dll")},
                                                   {WIDE("AppId"), WIDE("{1234}")}};
    ASSERT_EQ(S_OK, Run("HKCR { ZavoScriptTest { val Path = s '%MODULE%' val Lower = s '%module%' "
                        "val Id = s '%APPID%' val Percent = s '100%%' } }",
                        true, variables));
    EXPECT_EQ("C:\\it's here\\z.dll", StringAt(kRoot, "Path"));
    EXPECT_EQ("C:\\it's here\\z.dll", StringAt(kRoot, "Lower"));
    EXPECT_EQ("{1234}", StringAt(kRoot, "Id"));
    EXPECT_EQ("100%", StringAt(kRoot, "Percent"));
}

// Checks that ForceRemove deletes an existing key with its whole subtree before writing it anew,
// while a plain key and a NoRemove key are written over what they hold.
TEST_F(RegistryScriptTest, ForceRemoveRebuildsTheKey) {
    test_registry::WriteString(Path("Forced\\Stray\\Deeper"), nullptr, WIDE("old"));
    test_registry::WriteString(Path("Forced"), WIDE("Old"), WIDE("old"));
    test_registry::WriteString(Path("Plain\\Stray"), nullptr, WIDE("old"));
    ASSERT_EQ(S_OK, Run("HKCR { ZavoScriptTest { ForceRemove Forced = s 'new' { Kept } "
                        "Plain = s 'p' NoRemove Guarded = s 'g' } }",
                        true));
    EXPECT_EQ((std::vector<std::string>{"Kept"}), Texts(SubkeyNames(Path("Forced"))));
    EXPECT_EQ((std::vector<std::string>{""}), Texts(ValueNames(Path("Forced"))));
    EXPECT_EQ("new", StringAt(Path("Forced")));
    EXPECT_EQ((std::vector<std::string>{"Stray"}), Texts(SubkeyNames(Path("Plain"))));
    EXPECT_EQ("p", StringAt(Path("Plain")));
    EXPECT_EQ("g", StringAt(Path("Guarded")));
}

// Checks that a Delete key is removed with its subtree at registration, with neither it nor its
// block written, and that unregistration treats it as a plain key: removed when the script's
// walk leaves it without subkeys, kept by a foreign subkey or by NoRemove.
TEST_F(RegistryScriptTest, DeleteRemovesAtRegistrationAndIsAPlainKeyAtUnregistration) {
    test_registry::CreateKey(Path("Gone\\Below"));
    test_registry::CreateKey(Path("Guarded"));
    const std::string script =
        "HKCR { ZavoScriptTest { Delete Gone = s 'x' { Inside } Delete NoRemove Guarded "
        "Delete Crowded Here } }";
    ASSERT_EQ(S_OK, Run(script, true));
    EXPECT_EQ((std::vector<std::string>{"Here"}), Texts(SubkeyNames(kRoot)));

    test_registry::CreateKey(Path("Gone\\Inside"));
    test_registry::CreateKey(Path("Guarded"));
    test_registry::CreateKey(Path("Crowded\\Foreign"));
    ASSERT_EQ(S_OK, Run(script, false));
    EXPECT_EQ((std::vector<std::string>{"Crowded", "Guarded"}), Texts(SubkeyNames(kRoot)));
}

// Checks that ForceRemove and Delete leave the shared keys the registrar never removes, whose
// other subkeys belong to other registrations.
TEST_F(RegistryScriptTest, ForceRemoveAndDeleteKeepSharedKeys) {
    test_registry::CreateKey(Path("CLSID\\Other"));
    test_registry::CreateKey(Path("TypeLib\\Other"));
    test_registry::CreateKey(Path("Private\\Other"));
    ASSERT_EQ(S_OK, Run("HKCR { ZavoScriptTest { ForceRemove clsid { Mine } Delete TypeLib "
                        "ForceRemove Private { Mine } } }",
                        true));
    EXPECT_EQ((std::vector<std::string>{"Mine", "Other"}), Texts(SubkeyNames(Path("CLSID"))));
    EXPECT_EQ((std::vector<std::string>{"Other"}), Texts(SubkeyNames(Path("TypeLib"))));
    EXPECT_EQ((std::vector<std::string>{"Mine"}), Texts(SubkeyNames(Path("Private"))));
}

struct TypedValueCase {
    const char* form;
    const char* entries;  // inside ZavoScriptTest's block, or "=" and data for its default value
    const char* valueName;  // null: the default value
    DWORD type;
    std::vector<BYTE> bytes;
};

// Checks every value type and data form of the grammar against the type and bytes the registry
// then holds, and that unregistration takes the named values out again.
TEST_F(RegistryScriptTest, WritesEveryValueType) {
    const std::vector<TypedValueCase> cases = {
        {"string, quoted", "{ val V = s 'a b' }", "V", REG_SZ, {'a', 0, ' ', 0, 'b', 0, 0, 0}},
        {"string, bare word", "{ val AppID = s {6B2} }", "AppID", REG_SZ,
         {'{', 0, '6', 0, 'B', 0, '2', 0, '}', 0, 0, 0}},
        {"string, bare default", "= s Bare", nullptr, REG_SZ,
         {'B', 0, 'a', 0, 'r', 0, 'e', 0, 0, 0}},
        {"string, empty", "{ val V = s '' }", "V", REG_SZ, {0, 0}},
        {"string, type in capitals", "{ val V = S 'x' }", "V", REG_SZ, {'x', 0, 0, 0}},
        {"string, default through ''", "{ val '' = s 'd' }", nullptr, REG_SZ, {'d', 0, 0, 0}},
        {"string, backslash kept", "{ val V = s 'a\\0' }", "V", REG_SZ,
         {'a', 0, '\\', 0, '0', 0, 0, 0}},
        {"dword, decimal", "{ val V = d 4294967295 }", "V", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"dword, quoted decimal", "{ val V = d '258' }", "V", REG_DWORD, {2, 1, 0, 0}},
        {"dword, hexadecimal", "{ val V = D '&h0000001f' }", "V", REG_DWORD, {0x1F, 0, 0, 0}},
        {"dword, default value", "= d 0", nullptr, REG_DWORD, {0, 0, 0, 0}},
        {"binary", "{ val V = b '00ff10Ab' }", "V", REG_BINARY, {0x00, 0xFF, 0x10, 0xAB}},
        {"binary, bare", "{ val V = b 0102 }", "V", REG_BINARY, {0x01, 0x02}},
        {"binary, empty", "{ val V = b '' }", "V", REG_BINARY, {}},
        {"multi-string", "{ val V = m 'ab\\0c' }", "V", REG_MULTI_SZ,
         {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0, 0, 0}},
        {"multi-string, one", "{ val V = m one }", "V", REG_MULTI_SZ,
         {'o', 0, 'n', 0, 'e', 0, 0, 0, 0, 0}},
        {"multi-string, trailing separator", "{ val V = m 'a\\0' }", "V", REG_MULTI_SZ,
         {'a', 0, 0, 0, 0, 0}},
        {"multi-string, ends at an empty string", "{ val V = m 'a\\0\\0b' }", "V", REG_MULTI_SZ,
         {'a', 0, 0, 0, 0, 0}},
        {"multi-string, empty", "{ val V = m '' }", "V", REG_MULTI_SZ, {0, 0}},
    };
    for (const TypedValueCase& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string script = std::string("HKCR { ZavoScriptTest ") + c.entries + " }";
        ASSERT_EQ(S_OK, Run(script, true));
        const WString name = c.valueName == nullptr ? WString() : Wide(c.valueName);
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
        ASSERT_TRUE(test_registry::ReadValue(HKEY_CLASSES_ROOT, kRoot,
                                             c.valueName == nullptr ? nullptr : name.c_str(),
                                             &type, &bytes));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.bytes, bytes);
        ASSERT_EQ(S_OK, Run(script, false));
        EXPECT_FALSE(KeyExists(kRoot));
    }
}

// Checks that NoRemove before a named value keeps the value at unregistration.
TEST_F(RegistryScriptTest, NoRemoveKeepsANamedValue) {
    test_registry::CreateKey(Path("Other"));
    const std::string script =
        "HKCR { ZavoScriptTest { NoRemove val Kept = d 1 val Gone = d 2 } }";
    ASSERT_EQ(S_OK, Run(script, true));
    ASSERT_EQ(S_OK, Run(script, false));
    EXPECT_EQ((std::vector<std::string>{"Kept"}), Texts(ValueNames(kRoot)));
}

struct RootCase {
    const char* name;
    HKEY key;
    const char* path;  // the shared keys the script names with NoRemove, then the test key
};

// Checks that every root name of the grammar, short and long, reaches its registry root, and that
// unregistration removes the test key there again.
TEST_F(RegistryScriptTest, ReachesEveryRoot) {
    const std::vector<RootCase> roots = {
        {"HKCU", HKEY_CURRENT_USER, "Software"},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER, "Software"},
        {"HKLM", HKEY_LOCAL_MACHINE, "Software"},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, "Software"},
        {"HKU", HKEY_USERS, ".DEFAULT\\Software"},
        {"HKEY_USERS", HKEY_USERS, ".DEFAULT\\Software"},
        {"HKCC", HKEY_CURRENT_CONFIG, "Software"},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG, "Software"},
        {"hkcr", HKEY_CLASSES_ROOT, ""},
    };
    for (const RootCase& root : roots) {
        SCOPED_TRACE(root.name);
        std::string parents;
        std::string closing;
        std::string path;
        for (const char* part = root.path; *part != 0;) {
            const char* end = part;
            while (*end != 0 && *end != '\\') ++end;
            parents += "NoRemove '" + std::string(part, end) + "' { ";
            closing += "} ";
            path += std::string(part, end) + "\\";
            part = *end == 0 ? end : end + 1;
        }
        const std::string script = std::string(root.name) + " { " + parents +
                                   "ZavoScriptTest { val N = d 5 } " + closing + "}";
        const WString key = Wide((path + "ZavoScriptTest").c_str());
        ASSERT_EQ(S_OK, Run(script, true));
        DWORD type = REG_NONE;
        std::vector<BYTE> bytes;
        ASSERT_TRUE(test_registry::ReadValue(root.key, key, WIDE("N"), &type, &bytes));
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
        EXPECT_EQ((std::vector<BYTE>{5, 0, 0, 0}), bytes);
        ASSERT_EQ(S_OK, Run(script, false));
        EXPECT_FALSE(test_registry::KeyExists(root.key, key));
        if (*root.path != 0) {
            EXPECT_TRUE(test_registry::KeyExists(root.key, Wide(root.path)));
        }
    }
}

// Checks unregistration: named values go, keys go after their subkeys unless NoRemove or kept by
// subkeys the script does not name, and unnamed values and default values of kept keys stay.
TEST_F(RegistryScriptTest, UnregistersDepthFirst) {
    const std::string script =
        "HKCR { ZavoScriptTest { NoRemove Kept { val Named = s 'v' Inner } "
        "Removed = s 'x' { val Named = s 'v' Leaf } "
        "Crowded = s 'c' { val Named = s 'v' Mine } } }";
    ASSERT_EQ(S_OK, Run(script, true));
    test_registry::WriteString(Path("Kept"), WIDE("Foreign"), WIDE("f"));
    test_registry::CreateKey(Path("Crowded\\Foreign"));

    ASSERT_EQ(S_OK, Run(script, false));
    EXPECT_EQ((std::vector<std::string>{"Foreign"}), Texts(ValueNames(Path("Kept"))));
    EXPECT_TRUE(SubkeyNames(Path("Kept")).empty());
    EXPECT_FALSE(KeyExists(Path("Removed")));
    EXPECT_EQ((std::vector<std::string>{"Foreign"}), Texts(SubkeyNames(Path("Crowded"))));
    EXPECT_EQ((std::vector<std::string>{""}), Texts(ValueNames(Path("Crowded"))));
    EXPECT_EQ((std::vector<std::string>{"Crowded", "Kept"}), Texts(SubkeyNames(kRoot)));

    // A second run finds the rest already gone, which is no error.
    EXPECT_EQ(S_OK, Run(script, false));
}

// Checks that unregistration skips keys that do not exist and values that are missing, and
// creates nothing.
TEST_F(RegistryScriptTest, UnregistrationSkipsWhatIsMissing) {
    test_registry::CreateKey(kRoot);
    EXPECT_EQ(S_OK,
              Run("HKCR { ZavoScriptTest { val Missing = s 'x' Absent { Deeper } } }", false));
    EXPECT_FALSE(KeyExists(kRoot));
    EXPECT_EQ(S_OK, Run("HKCR { ZavoScriptTest { Absent } }", false));
    EXPECT_FALSE(KeyExists(kRoot));
}

// Checks that every malformed script is refused with ERROR_INVALID_DATA before anything is
// written, for registration and unregistration alike.
TEST_F(RegistryScriptTest, RefusesMalformedScripts) {
    std::string deep = "HKCR { ZavoScriptTest ";
    for (int i = 0; i < 70; ++i) deep += "{ K ";
    for (int i = 0; i < 70; ++i) deep += "} ";
    deep += "}";
    const std::vector<std::string> scripts = {
        "HKCR { ZavoScriptTest = s 'x' ",              // missing closing brace
        "HKCR { ZavoScriptTest } }",                   // one closing brace too many
        "HKCR ZavoScriptTest",                         // no block after the root
        "HKCR { ZavoScriptTest = s 'unterminated }",   // unterminated string
        "HKCR { ZavoScriptTest = s 'a'b' }",           // a quote inside a bare word
        "HKCR { ZavoScriptTest = x '1' }",             // unknown value type
        "HKCR { ZavoScriptTest = 's' '1' }",           // a quoted type
        "HKCR { ZavoScriptTest = s }",                 // no data after the type
        "HKCR { ZavoScriptTest = s { K } }",           // a brace as data
        "HKCR { ZavoScriptTest = d 'ten' }",           // a number that is none
        "HKCR { ZavoScriptTest = d '' }",              // an empty number
        "HKCR { ZavoScriptTest = d 4294967296 }",      // a number beyond 32 bits
        "HKCR { ZavoScriptTest = d &H }",              // a hexadecimal number without digits
        "HKCR { ZavoScriptTest = d -1 }",              // a negative number
        "HKCR { ZavoScriptTest = d 0x10 }",            // a C-style hexadecimal number
        "HKCR { ZavoScriptTest = b 'abc' }",           // binary data with an odd digit count
        "HKCR { ZavoScriptTest = b 'zz' }",            // binary data that is not hexadecimal
        "HKCR { ZavoScriptTest { ForceRemove val V = s 'x' } }",  // ForceRemove on a value
        "HKCR { ZavoScriptTest { Delete val V = s 'x' } }",       // Delete on a value
        "HKCR { ZavoScriptTest { NoRemove ForceRemove K } }",     // keywords out of order
        "HKCR { ZavoScriptTest } HKPD { Other }",      // a root no script can write
        "HKCR { ZavoScriptTest } HKXX { Other }",      // unknown root
        "HKCR { ZavoScriptTest = s '%UNKNOWN%' }",     // unknown variable
        "HKCR { ZavoScriptTest = s '50% off' }",       // unterminated variable
        "HKCR { ZavoScriptTest { val = s 'x' } }",     // named value without a name
        "HKCR { ZavoScriptTest { val Name s 'x' } }",  // named value without '='
        "HKCR { ZavoScriptTest { val Name } }",        // named value without data
        "HKCR { ZavoScriptTest { '' = s 'x' } }",      // empty key name
        "HKCR { ZavoScriptTest { 'a\\b' } }",          // key name with a backslash
        std::string("HKCR { ZavoScriptTest { 'a\0b' } }", 33),                // key name with a NUL
        std::string("HKCR { ZavoScriptTest { val 'a\0b' = s 'x' } }", 45),  // value name with a NUL
        "HKCR { ZavoScriptTest { ForceRemove } }",     // keyword without a key
        "HKCR { ZavoScriptTest { = s 'x' } }",         // value without a key
        deep,                                          // nesting beyond the limit
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_EQ(kMalformed, Run(script, true));
        EXPECT_FALSE(KeyExists(kRoot));
        test_registry::CreateKey(kRoot);
        EXPECT_EQ(kMalformed, Run(script, false));
        EXPECT_TRUE(KeyExists(kRoot));
        test_registry::DeleteTree(kRoot);
    }
}

// Checks that every cut-short form of a valid script is refused without writing anything and
// without reading past its end.
TEST_F(RegistryScriptTest, RefusesEveryTruncation) {
    const std::string script =
        "HKCR { ZavoScriptTest = s 'a''b' { NoRemove 'Quoted' { val Path = s '%MODULE%' } "
        "ForceRemove Leaf } }";
    const std::vector<ScriptVariable> variables = {{WIDE("MODULE"), WIDE("C:\\m.dll")}};
    for (std::size_t length = 1; length < script.size(); ++length) {
        SCOPED_TRACE(script.substr(0, length));
        EXPECT_EQ(kMalformed, Run(script.substr(0, length), true, variables));
        EXPECT_FALSE(KeyExists(kRoot));
    }
    EXPECT_EQ(S_OK, Run(script, true, variables));
}

#ifndef _WIN32
// Checks that a failing registry call ends registration with its error, and that the script is
// then run for unregistration, which leaves only what NoRemove protects.
TEST_F(RegistryScriptTest, FailedRegistrationIsTakenOutAgain) {
    // The third value written is B's default value.
    portable::registry::FailCall(portable::registry::Call::SetValue, 3, ERROR_CANTWRITE);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CANTWRITE),
              Run("HKCR { ZavoScriptTest { A = s 'a' { val V = s 'v' } NoRemove B = s 'b' "
                  "C = s 'c' } }",
                  true));
    EXPECT_EQ((std::vector<std::string>{"B"}), Texts(SubkeyNames(kRoot)));
}

// Checks that registration without write access reports the access error and leaves nothing.
TEST_F(RegistryScriptTest, RegistrationWithoutWriteAccessFails) {
    portable::registry::DenyWriteAccess(u"ZavoScriptTest");
    EXPECT_EQ(E_ACCESSDENIED, Run("HKCR { ZavoScriptTest = s 'x' { Child } }", true));
    EXPECT_FALSE(KeyExists(kRoot));
}

// Checks that unregistration stops at the first failing registry call and returns its error.
TEST_F(RegistryScriptTest, UnregistrationStopsAtFirstFailure) {
    const std::string script = "HKCR { ZavoScriptTest { A B } }";
    ASSERT_EQ(S_OK, Run(script, true));
    portable::registry::FailCall(portable::registry::Call::DeleteKey, 1, ERROR_CANTWRITE);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CANTWRITE), Run(script, false));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Texts(SubkeyNames(kRoot)));
}
#else
SKIPPED_IN_THIS_BUILD(TEST_F, RegistryScriptTest, FailedRegistrationIsTakenOutAgain, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST_F, RegistryScriptTest, RegistrationWithoutWriteAccessFails, NEEDS_STAND_INS)
SKIPPED_IN_THIS_BUILD(TEST_F, RegistryScriptTest, UnregistrationStopsAtFirstFailure, NEEDS_STAND_INS)
#endif

}  // namespace
