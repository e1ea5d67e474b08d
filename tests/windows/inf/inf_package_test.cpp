// The driver package the build writes (lfxhost.exe inf over the built ZAVOLFXAPO.dll and
// ZAVOFXCOMPONENTS.dll) as Wine's setupapi reads it: every INF opens, every section a line names
// exists, and the legacy INF's AddReg writes the same APO record and server key as regsvr32.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/server/test_registry.h"
#include "tests/windows/inf/setup_inf.h"
#include "tests/windows/module_under_test.h"

namespace {

using inf_test::Inf;
using inf_test::Sections;

const wchar_t* const kInfNames[] = {L"zavolfxapo.inf", L"zavolfxapo_extension.inf", L"zavolfxapo_legacy.inf"};
constexpr wchar_t kServerKey[] = L"CLSID\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}\\InprocServer32";

std::wstring PackageFolder() {
    std::wstring folder;
    for (const char* c = ZAVO_PACKAGE_DIR; *c != 0; ++c) folder.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    return folder;
}

std::wstring InfPath(const wchar_t* name) { return PackageFolder() + L"\\" + name; }

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The fields of one line, field 0 being its key.
std::vector<std::wstring> Fields(INFCONTEXT* line) {
    std::vector<std::wstring> fields;
    const DWORD count = SetupGetFieldCount(line);
    for (DWORD i = 0; i <= count; ++i) {
        wchar_t text[1024];
        DWORD needed = 0;
        fields.push_back(SetupGetStringFieldW(line, i, text, 1024, &needed) ? text : L"");
    }
    return fields;
}

bool HasSection(HINF inf, const std::wstring& name) { return SetupGetLineCountW(inf, name.c_str()) >= 0; }

// The sections that a line names, by what its key means.
std::vector<std::wstring> NamedSections(const std::wstring& section, const std::vector<std::wstring>& fields) {
    const std::wstring key = Lower(fields[0]);
    std::vector<std::wstring> named;
    const auto field = [&fields](std::size_t i) { return i < fields.size() ? fields[i] : std::wstring(); };
    if (key == L"copyfiles" || key == L"addreg" || key == L"delreg" || key == L"delfiles") {
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (!fields[i].empty() && fields[i][0] != L'@') named.push_back(fields[i]);
        }
    } else if (key == L"addinterface" || key == L"addcomponent" || key == L"addservice") {
        if (!field(3).empty()) named.push_back(field(3));
    } else if (Lower(section) == L"manufacturer") {
        for (std::size_t i = 2; i < fields.size(); ++i) named.push_back(field(1) + L"." + fields[i]);
    } else if (Lower(section) == L"destinationdirs" && key != L"defaultdestdir") {
        named.push_back(fields[0]);
    } else if (Lower(section) == L"signatureattributes") {
        named.push_back(field(1));
    }
    return named;
}

// Checks that setupapi opens every INF of the package as a Windows NT INF, and that every
// section that a line names exists: the sections of CopyFiles, AddReg, DelReg, DelFiles,
// AddInterface, AddComponent and AddService, the decorated models sections of [Manufacturer],
// the install sections of the models (as SECTION.NT), DestinationDirs and SignatureAttributes.
TEST(InfPackageUnderWine, EveryInfOpensAndEveryNamedSectionExists) {
    for (const wchar_t* name : kInfNames) {
        SCOPED_TRACE(testing::Message() << "INF " << std::string(name, name + wcslen(name)));
        const Inf inf(InfPath(name));
        ASSERT_TRUE(inf.open()) << "error line " << inf.errorLine() << ", error " << GetLastError();
        std::vector<std::wstring> models;
        int checked = 0;
        for (const std::wstring& section : Sections(inf.handle())) {
            INFCONTEXT line;
            for (BOOL found = SetupFindFirstLineW(inf.handle(), section.c_str(), nullptr, &line); found;
                 found = SetupFindNextLine(&line, &line)) {
                const std::vector<std::wstring> fields = Fields(&line);
                for (const std::wstring& named : NamedSections(section, fields)) {
                    EXPECT_TRUE(HasSection(inf.handle(), named))
                        << "[" << std::string(section.begin(), section.end()) << "] names ["
                        << std::string(named.begin(), named.end()) << "]";
                    ++checked;
                    if (Lower(section) == L"manufacturer") models.push_back(named);
                }
            }
        }
        for (const std::wstring& model : models) {
            INFCONTEXT line;
            for (BOOL found = SetupFindFirstLineW(inf.handle(), model.c_str(), nullptr, &line); found;
                 found = SetupFindNextLine(&line, &line)) {
                const std::wstring install = Fields(&line)[1];
                EXPECT_TRUE(HasSection(inf.handle(), install + L".NT"))
                    << "install section " << std::string(install.begin(), install.end());
                ++checked;
            }
        }
        EXPECT_GT(checked, 3);
    }
}

struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const RegistryValue& other) const { return type == other.type && data == other.data; }
};

// Every value of the key below `root` by its lower-case name (registry names ignore case).
std::map<std::wstring, RegistryValue> KeyValues(const std::wstring& path, HKEY root = HKEY_CLASSES_ROOT) {
    std::map<std::wstring, RegistryValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        BYTE data[2048];
        DWORD size = sizeof data;
        RegistryValue value;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &value.type, data, &size) != ERROR_SUCCESS) break;
        value.data.assign(data, data + size);
        values[Lower(std::wstring(name, nameLength))] = value;
    }
    RegCloseKey(key);
    return values;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

void ExpectSameValues(const std::map<std::wstring, RegistryValue>& expected,
                      const std::map<std::wstring, RegistryValue>& actual) {
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE("value '" + Narrow(name) + "'");
        const auto found = actual.find(name);
        ASSERT_NE(actual.end(), found);
        EXPECT_EQ(value.type, found->second.type);
        EXPECT_EQ(value.data, found->second.data);
    }
    for (const auto& entry : actual) EXPECT_EQ(1u, expected.count(entry.first)) << Narrow(entry.first);
}

// Checks, in a fresh prefix, that applying the legacy INF's DefaultInstall AddReg writes the APO
// record (twelve values) and the InprocServer32 key exactly as regsvr32 writes them for the same
// module in the system folder, value by value: names, types and data; and that the component
// INF's AddReg writes the same record below the component's key, as HKR\AudioEngine (not inside
// HKR\Classes, where only the COM classes go).
TEST(InfPackageUnderWine, LegacyAddRegMatchesRegsvr32) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring installed = std::wstring(system) + L"\\ZAVOLFXAPO.dll";
    ASSERT_TRUE(CopyFileW((PackageFolder() + L"\\ZAVOLFXAPO.dll").c_str(), installed.c_str(), FALSE));
    module_test::RemoveRegistration();

    ASSERT_EQ(0, module_test::RunRegsvr32(L"/s \"" + installed + L"\""));
    const auto recordByRegsvr32 = KeyValues(module_test::kApoKey);
    const auto serverByRegsvr32 = KeyValues(kServerKey);
    ASSERT_EQ(0, module_test::RunRegsvr32(L"/u /s \"" + installed + L"\""));
    ASSERT_FALSE(test_registry::KeyExists(module_test::kApoKey));
    ASSERT_FALSE(test_registry::KeyExists(kServerKey));
    EXPECT_EQ(12u, recordByRegsvr32.size());
    EXPECT_EQ(2u, serverByRegsvr32.size());

    const Inf inf(InfPath(L"zavolfxapo_legacy.inf"));
    ASSERT_TRUE(inf.open());
    ASSERT_TRUE(SetupInstallFromInfSectionW(nullptr, inf.handle(), L"DefaultInstall.NTamd64", SPINST_REGISTRY,
                                            nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr))
        << GetLastError();
    {
        SCOPED_TRACE("APO record");
        ExpectSameValues(recordByRegsvr32, KeyValues(module_test::kApoKey));
    }
    {
        SCOPED_TRACE("InprocServer32");
        ExpectSameValues(serverByRegsvr32, KeyValues(kServerKey));
    }

    // The component INF's AddReg, applied with a scratch key standing for the component's HKR,
    // writes the same record below HKR\AudioEngine, and the class below HKR\Classes with the
    // server path as an expandable string.
    HKEY component = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\ZavoInfComponent", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &component, nullptr));
    const Inf componentInf(InfPath(L"zavolfxapo.inf"));
    ASSERT_TRUE(componentInf.open());
    ASSERT_TRUE(SetupInstallFromInfSectionW(nullptr, componentInf.handle(), L"ApoComponent_Install.NT",
                                            SPINST_REGISTRY, component, nullptr, 0, nullptr, nullptr, nullptr,
                                            nullptr))
        << GetLastError();
    {
        SCOPED_TRACE("APO record below HKR");
        ExpectSameValues(recordByRegsvr32, KeyValues(module_test::kApoKey, component));
    }
    HKEY misplaced = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(component, L"Classes\\AudioEngine", 0, KEY_READ, &misplaced));
    const auto server = KeyValues(std::wstring(L"Classes\\") + kServerKey, component);
    ASSERT_EQ(1u, server.count(L""));
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), server.at(L"").type);
    EXPECT_EQ(serverByRegsvr32.at(L"threadingmodel"), server.at(L"threadingmodel"));
    // The .HW section names the component device, in its hardware key.
    ASSERT_TRUE(SetupInstallFromInfSectionW(nullptr, componentInf.handle(), L"ApoComponent_Install.NT.HW",
                                            SPINST_REGISTRY, component, nullptr, 0, nullptr, nullptr, nullptr,
                                            nullptr))
        << GetLastError();
    const auto device = KeyValues(L"", component);
    ASSERT_EQ(1u, device.count(L"friendlyname"));
    const std::wstring name = L"ZAVO LFX APO (software component)";
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), device.at(L"friendlyname").type);
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<const BYTE*>(name.c_str()),
                                reinterpret_cast<const BYTE*>(name.c_str() + name.size() + 1)),
              device.at(L"friendlyname").data);
    RegCloseKey(component);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\ZavoInfComponent");

    // DefaultUninstall takes the keys and the module in the system folder out again.
    void* queueContext = SetupInitDefaultQueueCallback(nullptr);
    ASSERT_TRUE(SetupInstallFromInfSectionW(nullptr, inf.handle(), L"DefaultUninstall.NTamd64",
                                            SPINST_REGISTRY | SPINST_FILES, nullptr, nullptr, 0,
                                            SetupDefaultQueueCallbackW, queueContext, nullptr, nullptr))
        << GetLastError();
    SetupTermDefaultQueueCallback(queueContext);
    EXPECT_FALSE(test_registry::KeyExists(module_test::kApoKey));
    EXPECT_FALSE(test_registry::KeyExists(module_test::kClassKey));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(installed.c_str()));
    module_test::RemoveRegistration();
    DeleteFileW(installed.c_str());
}

}  // namespace
