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

// Checks that a Delete key is removed with its subtree at registration and left alone at
// unregistration.
TEST_F(RegistryScriptTest, DeleteRemovesAtRegistrationOnly) {
    test_registry::CreateKey(Path("Gone\\Below"));
    const std::string script = "HKCR { ZavoScriptTest { Delete Gone Here } }";
    ASSERT_EQ(S_OK, Run(script, true));
    EXPECT_FALSE(KeyExists(Path("Gone")));
    EXPECT_TRUE(KeyExists(Path("Here")));

    test_registry::CreateKey(Path("Gone"));
    ASSERT_EQ(S_OK, Run(script, false));
    EXPECT_TRUE(KeyExists(Path("Gone")));
    EXPECT_FALSE(KeyExists(Path("Here")));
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
        "HKCR { ZavoScriptTest = d '1' }",             // unknown value type
        "HKCR { ZavoScriptTest = s }",                 // no string after the type
        "HKCR { ZavoScriptTest = s bare }",            // an unquoted string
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
