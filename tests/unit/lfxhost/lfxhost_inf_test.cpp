// lfxhost inf run as a user runs it: the three INF files written from the hosted module's own
// record (the linked module natively, ZAVOLFXAPO.dll beside lfxhost.exe on Windows), and its
// usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/skipped_in_this_build.h"
#include "tool_test_files.h"
#include "run_tool.h"

namespace {

using tooltest::RunTool;
using tooltest::ToolResult;

// The module beside the program; natively only its file name is used.
std::string ModulePath() {
    const std::string program = tooltest::ProgramPath();
    return program.substr(0, program.find_last_of("/\\") + 1) + "ZAVOLFXAPO.dll";
}

// The effect components' module: the Windows program loads it, the native one takes its file name.
std::string ComponentsPath() {
#ifdef ZAVOFXCOMPONENTS_PATH
    return tooltest::WindowsPath(ZAVOFXCOMPONENTS_PATH);
#else
    return "ZAVOFXCOMPONENTS.dll";
#endif
}

// An INF file's text: UTF-16LE after a byte order mark, here all ASCII.
std::string InfText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    const std::string bytes = stream.str();
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "<no byte order mark>";
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

// Checks that the verb writes the three files into a new folder, with the module's class id,
// friendly name and record values (the record below HKR\AudioEngine, the classes below
// HKR\Classes), the component classes and a settings file's value; and that
// the extension id is the same for every run of one APO, component and device, another for another
// component, or the one --extension-id gives.
TEST(LfxhostInfTest, WritesThePackageFromTheModulesRecord) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    {
        std::ofstream settings(folder.Path("settings.txt"));
        settings << "# initial endpoint settings\nPKEY_Lfx_Component3Enable=1\n";
    }
    const std::string out = folder.Path("package");
    const std::vector<std::string> args = {"inf",          "--apo", ModulePath(), "--components=" + ComponentsPath(),
                                           "--settings",   folder.Path("settings.txt"),
                                           "--hwid",       "ZAVO_TEST", "--device", "HDAUDIO\\FUNC_01&VEN_10EC",
                                           "--filter=Speaker", "--slot=lfx", "--out", out};
    ToolResult result = RunTool(scratch, args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string component = InfText(out + "/zavolfxapo.inf");
    const std::string extension = InfText(out + "/zavolfxapo_extension.inf");
    const std::string legacy = InfText(out + "/zavolfxapo_legacy.inf");
    const std::string apoKey = "AudioEngine\\AudioProcessingObjects\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
    for (const std::string& line :
         {"HKR," + apoKey + ",Flags,0x00010001,0x0000000C\r\n",
          "HKR," + apoKey + ",MaxInstances,0x00010001,0xFFFFFFFF\r\n",
          "HKR," + apoKey + ",APOInterface0,,\"{F838149A-8501-4BDF-8278-5C51CF973A46}\"\r\n",
          std::string("HKR,Classes\\CLSID\\{91AA17F8-8A7E-4E11-8389-EAA92FC2A9C5}\\InprocServer32,,0x00020000,"
                      "%13%\\ZAVOFXCOMPONENTS.dll\r\n"),
          std::string("%ApoDeviceDesc% = ApoComponent_Install, SWC\\ZAVO_TEST\r\n"),
          std::string("ApoFriendlyName = \"ZAVO LFX APO\"\r\n")}) {
        EXPECT_NE(component.find(line), std::string::npos) << line;
    }
    // The record is not a COM registration: below HKR it is no peer of Classes\CLSID.
    EXPECT_EQ(component.find("Classes\\AudioEngine"), std::string::npos);
    EXPECT_NE(extension.find("HKR,FX\\0,%PKEY_Lfx_Component3Enable%,0x00010001,0x00000001\r\n"), std::string::npos);
    EXPECT_NE(extension.find("HKR,FX\\0,%PKEY_FX_PreMixEffectClsid%,,\"{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}\"\r\n"),
              std::string::npos);
    EXPECT_NE(extension.find("AddComponent = ZAVO_TEST, , Extension_Component\r\n"), std::string::npos);
    EXPECT_NE(extension.find("AudioDeviceHardwareId = \"HDAUDIO\\FUNC_01&VEN_10EC\"\r\n"), std::string::npos);
    EXPECT_NE(extension.find("FilterReference = \"Speaker\"\r\n"), std::string::npos);
    for (const char* category : {"KSCATEGORY_AUDIO", "KSCATEGORY_TOPOLOGY"}) {
        const std::string line =
            "AddInterface = %" + std::string(category) + "%, %FilterReference%, Extension_Interface\r\n";
        EXPECT_NE(extension.find(line), std::string::npos) << line;
    }
    EXPECT_NE(legacy.find("HKCR," + apoKey + ",FriendlyName,,%ApoFriendlyName%\r\n"), std::string::npos);

    const auto extensionId = [](const std::string& text) {
        const std::size_t at = text.find("ExtensionId = ");
        return at == std::string::npos ? std::string() : text.substr(at + 14, 38);
    };
    const std::string first = extensionId(extension);
    EXPECT_EQ(first.size(), 38u);
    EXPECT_EQ(first[15], '5') << first;  // a name-based GUID
    const auto idOfRun = [&](std::vector<std::string> extra) {
        std::vector<std::string> run = args;
        run.insert(run.end(), extra.begin(), extra.end());
        const ToolResult again = RunTool(scratch, run);
        EXPECT_EQ(again.status, 0) << again.err;
        return extensionId(InfText(out + "/zavolfxapo_extension.inf"));
    };
    EXPECT_EQ(idOfRun({}), first);
    EXPECT_EQ(idOfRun({"--hwid", "zavo_test"}), first);  // ids compare without case
    EXPECT_NE(idOfRun({"--hwid", "ZAVO_OTHER"}), first);
    EXPECT_NE(idOfRun({"--device", "HDAUDIO\\FUNC_01&VEN_8086"}), first);
    EXPECT_EQ(idOfRun({"--extension-id", "{0C51229A-BAFE-50EA-8FEB-9C18B0DD1A02}"}),
              "{0C51229A-BAFE-50EA-8FEB-9C18B0DD1A02}");

    // A release's hardware id names the component in both INFs.
    std::vector<std::string> release = args;
    release.erase(std::find(release.begin(), release.end(), "--hwid"),
                  std::find(release.begin(), release.end(), "--device"));
    release.insert(release.end() - 2, {"--release-hwid", "SWC\\VEN_ZAVO&AID_0001"});
    ASSERT_EQ(RunTool(scratch, release).status, 0);
    EXPECT_NE(InfText(out + "/zavolfxapo.inf").find("= ApoComponent_Install, SWC\\VEN_ZAVO&AID_0001\r\n"),
              std::string::npos);
    EXPECT_NE(InfText(out + "/zavolfxapo_extension.inf").find("ComponentIds = VEN_ZAVO&AID_0001\r\n"),
              std::string::npos);

    // A module named without its extension is the DLL, as LoadLibrary takes it.
    const std::string bare = ModulePath().substr(0, ModulePath().size() - 4);
    const ToolResult bareRun =
        RunTool(scratch, {"inf", "--apo", bare, "--device", "ROOT\\X", "--filter", "Speaker", "--out", out});
    ASSERT_EQ(bareRun.status, 0) << bareRun.err;
    EXPECT_NE(InfText(out + "/zavolfxapo.inf").find("%13%\\ZAVOLFXAPO.dll\r\n"), std::string::npos);
}

#ifdef _WIN32

// Checks that a components module that does not serve the component classes fails the run, here
// the APO module under another name, with no files written.
TEST(LfxhostInfTest, RefusesAComponentsModuleWithoutTheComponents) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const std::string other = folder.Path("other.dll");
    std::filesystem::copy_file(ModulePath(), other);
    const ToolResult result =
        RunTool(scratch, {"inf", "--apo", ModulePath(), "--components", other, "--device", "ROOT\\X", "--filter",
                          "Speaker", "--out", folder.Path("package")});
    EXPECT_EQ(result.status, 1);
    const std::string start = "lfxhost inf: --components: " + other + " does not serve effect component 1 {";
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
    EXPECT_NE(result.err.find("}: 0x80040111 (CLASS_E_CLASSNOTAVAILABLE)\n"), std::string::npos) << result.err;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"other.dll"});
}

#else

SKIPPED_IN_THIS_BUILD(TEST, LfxhostInfTest, RefusesAComponentsModuleWithoutTheComponents,
                      "the native program takes only the components module's file name")

#endif

#ifndef _WIN32

// Checks that links planted beside the INF files are never written through: links at the names an
// earlier version wrote its temporary files under (NAME.partial), pointing at a file of someone
// else's, leave that file as it was, and every INF file comes out a regular file of its own.
TEST(LfxhostInfTest, PlantedLinksAreNotWrittenThrough) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const std::string out = folder.Path("package");
    std::filesystem::create_directory(out);
    const std::string victim = folder.Path("victim");
    {
        std::ofstream file(victim);
        file << "keep";
    }
    const char* const names[] = {"zavolfxapo.inf", "zavolfxapo_extension.inf", "zavolfxapo_legacy.inf"};
    for (const char* name : names) {
        std::filesystem::create_symlink(victim, out + "/" + name + ".partial");
    }
    const ToolResult result =
        RunTool(scratch, {"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--filter", "Speaker", "--out", out});
    ASSERT_EQ(result.status, 0) << result.err;
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(out + "/" + name)));
        EXPECT_NE(InfText(out + "/" + name).find("[Version]"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_symlink(out + "/" + name + ".partial"));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 6);
}

#else

SKIPPED_IN_THIS_BUILD(TEST, LfxhostInfTest, PlantedLinksAreNotWrittenThrough,
                      "symbolic links are planted with the POSIX calls")

#endif

// Checks that another run's temporary beside an INF file is named in a warning and kept.
TEST(LfxhostInfTest, LeftoverTemporariesAreNamedAndKept) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const std::string out = folder.Path("package");
    std::filesystem::create_directory(out);
    const std::string leftover = out + "/.zavolfxapo.inf.lfxhost-0123456789ABCDEF";
    tooltest::WriteText(leftover, "old");
    const ToolResult result =
        RunTool(scratch, {"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--filter", "Speaker", "--out", out});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("lfxhost inf: warning: " + out + "/zavolfxapo.inf: temporary files of other runs are "
                              "beside it"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(".zavolfxapo.inf.lfxhost-0123456789ABCDEF (3 bytes)"), std::string::npos) << result.err;
    EXPECT_EQ(tooltest::ReadText(leftover), "old");
}

// Checks the usage errors: each is one line naming the problem, with exit status 2 and no files.
TEST(LfxhostInfTest, RefusesBadArguments) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const std::string out = folder.Path("package");
    // A whole command with `extra` added; a later value of an option replaces an earlier one.
    const auto command = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--filter", "Speaker"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--out", out});
        return args;
    };
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"inf", "--out", out}, "lfxhost inf: --apo DLL is required\n"},
        {{"inf", "--apo", ModulePath()}, "lfxhost inf: --out DIR is required\n"},
        {{"inf", "--apo", ModulePath(), "--out"}, "lfxhost inf: option '--out' needs a value\n"},
        {{"inf", "--apo=", "--out", out}, "lfxhost inf: option '--apo' needs a value\n"},
        {command({"extra"}), "lfxhost inf: unexpected argument 'extra' (see lfxhost inf --help)\n"},
        {{"inf", "--apo", ModulePath(), "--filter", "Speaker", "--out", out},
         "lfxhost inf: --device ID is required: the hardware id of the audio device to extend (Device Manager, the "
         "device's Properties, Details, Hardware Ids)\n"},
        {{"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--out", out},
         "lfxhost inf: --filter REF is required: the reference string of the device's topology filter that has the "
         "endpoint (see docs/installing.md)\n"},
        {command({"--colour", "x"}), "lfxhost inf: unknown option '--colour' (see lfxhost inf --help)\n"},
        {command({"--hwid", "A,B"}),
         "lfxhost inf: --hwid: ',' at character 2, which a software component id cannot hold (printable ASCII, no "
         "spaces, none of , ; \" % = [ ] \\ /)\n"},
        {command({"--device", "PCI\\VEN 1"}),
         "lfxhost inf: --device: a space at character 8, which a hardware id cannot hold (printable ASCII, no spaces, "
         "none of , ; \" % = [ ])\n"},
        {command({"--filter", "Wave\\1"}),
         "lfxhost inf: --filter: '\\' at character 5, which a reference string cannot hold (printable ASCII, no "
         "spaces, none of , ; \" % = [ ] \\ /)\n"},
        {command({"--clsid", "{1234}"}),
         "lfxhost inf: --clsid: '{1234}' is not a class id of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\n"},
        {command({"--hwid", std::string(196, 'A')}),
         "lfxhost inf: --hwid: 196 characters, where a software component id may have 195 (SWC\\<id> is a hardware "
         "id, of fewer than 200 characters)\n"},
        {command({"--apo", std::string(196, 'A') + ".dll"}),
         "lfxhost inf: --apo (the software component's id is the file's base name; --hwid gives another): 196 "
         "characters, where a software component id may have 195 (SWC\\<id> is a hardware id, of fewer than 200 "
         "characters)\n"},
        {command({"--extension-id", "new"}),
         "lfxhost inf: --extension-id: 'new' is not a GUID of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\n"},
        {command({"--apo", "My Apo;x.dll"}),
         "lfxhost inf: --apo: a space at character 3, which a file name in an INF cannot hold (printable characters, "
         "no spaces, none of , ; \" % = [ ] \\ / : * ? < > |)\n"},
        {command({"--release-hwid", "SWC\\ZAVOLFXAPO"}),
         "lfxhost inf: --release-hwid: 'SWC\\ZAVOLFXAPO' is not of the form "
         "SWC\\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]] (each field 4 letters or digits, SUBSYS 8)\n"},
        {command({"--release-hwid", "SWC\\VEN_ZAVO&AID_0001", "--hwid", "ZAVO"}),
         "lfxhost inf: --release-hwid and --hwid name the same id: give one of them\n"},
        {command({"--slot", "sfx"}),
         "lfxhost inf: --slot: 'sfx' is not a slot an LFX APO works in; the slots are: lfx (docs/installing.md, "
         "\"Which endpoint slot\")\n"},
        {command({"--components", "zavolfxapo.DLL"}),
         "lfxhost inf: --components: the effect components' module must be another file than the APO's\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ToolResult result = RunTool(scratch, c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.error);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

// Checks that values which would break an INF apart never reach one, whichever way they come in:
// control characters in a settings file's text (Ctrl-Z ends the file for setup, a lone CR ends a
// line, NUL ends the text); each run fails with the option named and writes nothing.
TEST(LfxhostInfTest, RefusesSettingsThatWouldBreakTheInf) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const struct {
        std::string value;
        const char* problem;
    } cases[] = {
        {"{C79BA6D1}\x1A[Extension_FxProperties]", "a control character (U+001A) at character 11"},
        {"A\rHKLM,SOFTWARE,Run,,calc.exe", "a control character (U+000D) at character 2"},
        {std::string("A\0B", 3), "a control character (U+0000) at character 2"},
        {"A\xEF\xBF\xBE", "a noncharacter (U+FFFE) at character 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        {
            std::ofstream settings(folder.Path("settings.txt"), std::ios::binary);
            settings << "PKEY_FX_PostMixEffectClsid=" << c.value << "\n";
        }
        const ToolResult result =
            RunTool(scratch, {"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--filter", "Speaker", "--settings",
                              folder.Path("settings.txt"), "--out", folder.Path("package")});
        // The settings reader refuses a text that is no class id before the INF's own checks
        // (inf_strings_test.cpp) see it, and repeats none of its bytes.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "lfxhost inf: " + folder.Path("settings.txt") +
                                  ":1: bad value for PKEY_FX_PostMixEffectClsid: expected a class id "
                                  "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"settings.txt"});
    }
}

#ifndef _WIN32

// Checks the overlong forms that once became real line breaks and quotes in the INF (one --device
// value added a section holding a Run key), a lone F0 byte that swallowed a closing quote, and a
// 64 KiB reference string: each is refused naming the option, and nothing is written.
TEST(LfxhostInfTest, RefusesMalformedAndOverlongValues) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const std::string out = folder.Path("package");
    const std::string injection = "ROOT\\X\xC0\x8D\xC0\x8A[Extension_FxProperties]\xC0\x8D\xC0\x8A"
                                  "HKLM,SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run,,\xC0\xA2" "calc.exe\xC0\xA2";
    const struct {
        const char* option;
        std::string value;
        const char* error;
    } cases[] = {
        {"--device", injection, "lfxhost inf: --device: not valid UTF-8: an overlong form (0xC0) at byte 7\n"},
        {"--filter", "Speaker\xF0", "lfxhost inf: --filter: not valid UTF-8: a truncated sequence at byte 8\n"},
        {"--hwid", "ZAVO\xED\xA0\x80", "lfxhost inf: --hwid: not valid UTF-8: a surrogate (U+D800) at byte 5\n"},
        {"--filter", std::string(65536, 'F'),
         "lfxhost inf: --filter: 65536 characters, where a reference string may have 200 (as many as a hardware "
         "id)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"inf", "--apo", ModulePath(), "--device", "ROOT\\X", "--filter", "Speaker"};
        args.insert(args.end(), {c.option, c.value, "--out", out});
        const ToolResult result = RunTool(scratch, args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.error);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

#else

SKIPPED_IN_THIS_BUILD(TEST, LfxhostInfTest, RefusesMalformedAndOverlongValues,
                      "the Windows command line is UTF-16: malformed UTF-8 cannot reach the program through it")

#endif

// Checks that a class id the module does not serve fails the run with the module's answer.
TEST(LfxhostInfTest, ReportsAClassTheModuleDoesNotServe) {
    tooltest::TempFolder folder;
    tooltest::TempFolder scratch;
    const ToolResult result =
        RunTool(scratch, {"inf", "--apo", ModulePath(), "--clsid", "{00000000-0000-0000-0000-000000000001}", "--device",
                          "ROOT\\X", "--filter", "Speaker", "--out", folder.Path("p")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "lfxhost inf: DllGetClassObject for {00000000-0000-0000-0000-000000000001} failed: 0x80040111 "
              "(CLASS_E_CLASSNOTAVAILABLE); the module has no such class: give its APO's class id with --clsid\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

}  // namespace
