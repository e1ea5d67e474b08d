// lfxhost.exe inf run as a user runs it, with the values that once broke an INF apart, and what
// Wine's setupapi makes of the result: a value the tool takes reads back whole from the very
// place it went (an AddReg value applied to the registry, a [Strings] value through its
// %token%), every file keeps the sections and lines of a plain run, and a value the tool refuses
// leaves no file behind. The program, ZAVOLFXAPO.dll and ZAVOFXCOMPONENTS.dll lie beside this one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/inf/setup_inf.h"
#include "tests/windows/module_under_test.h"
#include "tools/host/command_line.h"

namespace {

using inf_test::Inf;

constexpr wchar_t kScratchKey[] = L"Software\\ZavoInfHostileValues";
// PKEY_FX_PostMixEffectClsid, the one text setting, as the FX\0 value's name.
constexpr wchar_t kTextSetting[] = L"{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},2";
const wchar_t* const kInfNames[] = {L"zavolfxapo.inf", L"zavolfxapo_extension.inf", L"zavolfxapo_legacy.inf"};

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// A folder of its own below the temporary folder, removed again at the end.
class Folder {
public:
    Folder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"zavo-inf-hostile-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter_++);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~Folder() { Remove(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::wstring Path(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    static void Remove(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path + L"\\" + name);
                } else {
                    DeleteFileW((path + L"\\" + name).c_str());
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }

    static inline int counter_ = 0;
    std::wstring path_;
};

struct RunResult {
    int status = -1;
    std::string output;
};

// Runs lfxhost.exe inf with `arguments`, its output going to a file in `folder`.
RunResult RunInf(const Folder& folder, const std::vector<std::wstring>& arguments) {
    const std::wstring outputPath = folder.Path(L"output.txt");
    RunResult run;
    std::wstring command = L"inf";
    for (const std::wstring& argument : arguments) command += L" " + lfxhost::QuotedArgument(argument);
    run.status = module_test::RunLfxhost(command, outputPath);
    {
        std::ifstream file(std::filesystem::path(outputPath), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        run.output = text.str();
    }
    DeleteFileW(outputPath.c_str());
    return run;
}

// The plain values of every option a run gives; a case replaces one.
struct Options {
    std::wstring device = L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_1028087C&REV_1000";
    std::wstring filter = L"eTopo";
    std::wstring hardwareId = L"VEN_ZAVO&AID_0001";
    // The one text setting is a class id; the settings reader refuses any other text.
    std::wstring setting = L"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}";
};

RunResult RunWith(const Folder& folder, const Options& options, const std::wstring& out) {
    {
        std::ofstream settings(std::filesystem::path(folder.Path(L"settings.txt")), std::ios::binary);
        settings << "PKEY_FX_PostMixEffectClsid=" << Utf8(options.setting) << "\n";
    }
    return RunInf(folder, {L"--apo", module_test::DllPath(), L"--components",
                           module_test::ProgramFolder() + L"\\ZAVOFXCOMPONENTS.dll", L"--device", options.device,
                           L"--filter", options.filter, L"--hwid", options.hardwareId, L"--settings",
                           folder.Path(L"settings.txt"), L"--out", out});
}

// Field `field` (0: the key) of line `line` of `section`, as setupapi gives it.
std::wstring Field(HINF inf, const wchar_t* section, DWORD line, DWORD field) {
    INFCONTEXT context;
    if (!SetupGetLineByIndexW(inf, section, line, &context)) return L"<no line>";
    std::vector<wchar_t> text(8192);
    DWORD needed = 0;
    if (!SetupGetStringFieldW(&context, field, text.data(), static_cast<DWORD>(text.size()), &needed)) {
        return L"<no field>";
    }
    return text.data();
}

// Every section of the file with its number of lines and each line's number of fields.
std::map<std::wstring, std::vector<DWORD>> Shape(HINF inf) {
    std::map<std::wstring, std::vector<DWORD>> shape;
    for (const std::wstring& name : inf_test::Sections(inf)) {
        std::vector<DWORD>& lines = shape[name];
        INFCONTEXT line;
        for (BOOL found = SetupFindFirstLineW(inf, name.c_str(), nullptr, &line); found;
             found = SetupFindNextLine(&line, &line)) {
            lines.push_back(SetupGetFieldCount(&line));
        }
    }
    return shape;
}

// The text setting's value after the extension INF's FX\0 AddReg is applied to a scratch key.
std::wstring AppliedSetting(const Inf& extension) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return L"<no key>";
    }
    std::wstring value = L"<not applied>";
    if (SetupInstallFromInfSectionW(nullptr, extension.handle(), L"Extension_Interface", SPINST_REGISTRY, key,
                                    nullptr, 0, nullptr, nullptr, nullptr, nullptr)) {
        std::vector<wchar_t> data(8192);
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        value = RegGetValueW(key, L"FX\\0", kTextSetting, RRF_RT_ANY, &type, data.data(), &size) == ERROR_SUCCESS &&
                        type == REG_SZ
                    ? std::wstring(data.data())
                    : L"<no value>";
    }
    RegCloseKey(key);
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratchKey);
    return value;
}

// Checks, in setupapi's reading, that values the tool takes come through whole: a setting's class
// id in either case, applied from the extension INF's AddReg (the INF writer's quoting of any text
// is checked natively, inf_strings_test.cpp);
// a device id, a reference string and a component id read through their [Strings] tokens and in
// their lines; and every file has the sections and lines of a run with plain values.
TEST(InfHostileValuesUnderWine, TakenValuesReadBackWhole) {
    Folder folder;
    const RunResult plainRun = RunWith(folder, Options(), folder.Path(L"plain"));
    ASSERT_EQ(0, plainRun.status) << plainRun.output;
    std::vector<std::map<std::wstring, std::vector<DWORD>>> plainShapes;
    for (const wchar_t* name : kInfNames) {
        const Inf inf(folder.Path(L"plain\\") + name);
        ASSERT_TRUE(inf.open());
        plainShapes.push_back(Shape(inf.handle()));
    }
    std::vector<Options> cases;
    Options lowerCase;
    lowerCase.setting = L"{c79ba6d1-f7b8-4b87-a405-ed9de29a8b6d}";
    cases.push_back(lowerCase);
    Options ids;
    ids.device = L"PCI\\VEN_8086&DEV_A0C8&SUBSYS_0A4D1028&REV_20\\3&11583659&0&FB*(x)";
    ids.filter = L"Speaker_0-1.x";
    ids.hardwareId = L"VEN_ZAVO&AID_0001&SUBSYS_10EC0256&REV_0002";
    cases.push_back(ids);
    for (const Options& options : cases) {
        SCOPED_TRACE(Utf8(options.setting.substr(0, 40)) + " / " + Utf8(options.device));
        const std::wstring out = folder.Path(L"taken");
        const RunResult run = RunWith(folder, options, out);
        ASSERT_EQ(0, run.status) << run.output;
        for (std::size_t i = 0; i < 3; ++i) {
            const Inf inf(out + L"\\" + kInfNames[i]);
            ASSERT_TRUE(inf.open()) << Utf8(kInfNames[i]);
            EXPECT_EQ(plainShapes[i], Shape(inf.handle())) << Utf8(kInfNames[i]);
        }
        const Inf extension(out + L"\\zavolfxapo_extension.inf");
        const std::wstring applied = AppliedSetting(extension);
        EXPECT_EQ(options.setting, applied) << applied.size();
        EXPECT_EQ(options.device, Field(extension.handle(), L"Zavo.NTamd64.10.0...17763", 0, 2));
        EXPECT_EQ(options.filter, Field(extension.handle(), L"Extension_Install.NT.Interfaces", 1, 2));
        EXPECT_EQ(options.hardwareId, Field(extension.handle(), L"Extension_Component", 0, 1));
        const Inf component(out + L"\\zavolfxapo.inf");
        EXPECT_EQ(L"SWC\\" + options.hardwareId, Field(component.handle(), L"Zavo.NTamd64.10.0...19041", 0, 2));
    }
}

// Checks that values which would end a line, a string or the file in setupapi's reading, given
// on the UTF-16 command line or in a settings file, make the run fail naming the option, with no
// INF written.
TEST(InfHostileValuesUnderWine, RefusedValuesWriteNothing) {
    Folder folder;
    const struct {
        Options options;
        const char* start;
    } cases[] = {
        {{L"ROOT\\X\r\n[Extension_FxProperties]\r\nHKLM,Software,Run,,\"calc.exe\"", L"eTopo", L"ZAVO", L"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}"},
         "lfxhost inf: --device: a control character (U+000D) at character 7"},
        {{L"ROOT\\X", L"eTopo\"x", L"ZAVO", L"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}"}, "lfxhost inf: --filter: '\"' at character 6"},
        {{L"ROOT\\X", L"eTopo", L"ZAVO;x", L"{C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}"}, "lfxhost inf: --hwid: ';' at character 5"},
        {{L"ROOT\\X", L"eTopo", L"ZAVO", L"a\x1A[Strings]"}, "lfxhost inf: "},
        {{L"ROOT\\X", L"eTopo", L"ZAVO", L"a\rb"}, "lfxhost inf: "},
        {{L"ROOT\\X", L"eTopo", L"ZAVO", std::wstring(512, L'S')}, "lfxhost inf: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const RunResult run = RunWith(folder, c.options, folder.Path(L"refused"));
        EXPECT_EQ(2, run.status);
        EXPECT_EQ(0u, run.output.rfind(c.start, 0)) << run.output;
        if (std::string(c.start) == "lfxhost inf: ") {
            EXPECT_NE(std::string::npos, run.output.find("bad value for PKEY_FX_PostMixEffectClsid: expected a class id"))
                << run.output;
        }
        EXPECT_EQ(std::vector<std::wstring>{L"settings.txt"}, folder.Names());
    }
}

}  // namespace
