// lfxhost doctor against Wine's registry and endpoint enumerator: one prefix for the whole
// program, each case writing its registry fixture, running `lfxhost.exe doctor --json` and
// removing what it wrote. Wine's ALSA driver, pointed at the null device (run_with_null_alsa.sh)
// and given fixed endpoint GUIDs, lists one active render and one active capture endpoint; an
// endpoint key with a FriendlyName under MMDevices is listed as not present, one without is not
// listed at all. Wine's property store does not hold the effect store, so the doctor reads it
// from the registry as it does on Windows. The cases check the verdicts and the ids and states of
// the JSON lines, never the wording.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/windows/module_under_test.h"

namespace {

// The class the doctor looks for when a run gives no --clsid. The suite registers its module once,
// so a case that alters this registration has to put it back itself.
constexpr const char* kZavo = "{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
// A foreign class. Only AnotherClassInTheSlotIsNamed gives it a record; in the shadowing case it
// fills a slot without being registered.
constexpr const char* kOther = "{0A0B0C0D-1111-2222-3333-444455556666}";
// No case registers this class, so a slot that names it points at something not installed.
constexpr const char* kDangling = "{0DEAD000-1111-2222-3333-444455556666}";
// A class the registration cases register by hand, each in its own way.
constexpr const char* kTestClass = "{7E570000-1111-2222-3333-444455556666}";
// Has to agree with the bytes SetUpTestSuite stores for device "0,default"; if the two drift
// apart, the lookups in the JSON find no render endpoint.
constexpr const char* kRender = "{DEADBEEF-CAFE-F00D-0102-030405060708}";
// The pair of "1,default" in SetUpTestSuite; it differs from kRender in the last byte only, AA
// instead of 08.
constexpr const char* kCapture = "{DEADBEEF-CAFE-F00D-0102-0304050607AA}";
// The cases using this key write a FriendlyName under it, which makes it a not-present endpoint.
// TearDown removes the whole key.
constexpr const char* kOld = "{44444444-0000-0000-0000-000000000001}";
// Gets an effect store but no FriendlyName, so it turns up in the doctor's orphans list and not
// among the endpoints.
constexpr const char* kOrphan = "{33333333-0000-0000-0000-000000000001}";

// Relative to HKEY_LOCAL_MACHINE and ending in a backslash, because Endpoint appends the flow
// directly.
constexpr const char* kMmDevices = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\";
// Registry value names here are property keys: a format GUID, a comma and a number. The LFX slot
// is number 1 of this GUID, the GFX slot number 2, and the shadowing case builds further slots of
// the same GUID from 5, 6, 7, 13, 14 and 15.
const std::string kLfx = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1";
const std::string kGfx = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},2";
// A DWORD where 1 turns enhancements off and 0 leaves them on. The same name is used in
// FxProperties and in the endpoint's Properties key, and the doctor has to honour both.
const std::string kSysFx = "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";
// Set to 1 it switches one processing stage on. Without it the doctor reports the settings as
// transparent, though the effect still counts as applied.
const std::string kStereoEnable = "{6b846aad-e4bb-4a09-8cdd-3552821397a6},0";
const std::string kFriendlyName = "{a45c254e-df1c-4efd-8020-67d146a850e0},14";

// Widens char by char with no code page conversion, so the text has to be ASCII, as the GUIDs, key
// paths and value names here are.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Opens the key, or creates it together with missing parents, in the 64-bit view whatever the
// bitness of this program. The caller closes the handle. A failure is recorded against the running
// test but does not stop it.
HKEY Create(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                             nullptr, &key, nullptr))
        << path;
    return key;
}

// An empty name writes the key's default value, which is where InprocServer32 keeps the module
// path. The type parameter exists for REG_EXPAND_SZ paths.
void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value,
               DWORD type = REG_SZ) {
    HKEY key = Create(root, path);
    const std::wstring text = Wide(value);
    // The size is in bytes and includes the terminator: "Both" is (4 + 1) * 2 = 10 bytes.
    RegSetValueExW(key, name.empty() ? nullptr : Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Builds the REG_MULTI_SZ layout by hand: strings that each end in a null, then one more null
// closing the list. A single 38-character GUID becomes 40 wide characters, 80 bytes.
void SetMulti(HKEY root, const std::string& path, const std::string& name, const std::vector<std::string>& values) {
    std::wstring data;
    for (const std::string& value : values) data += Wide(value) + L'\0';
    data += L'\0';
    HKEY key = Create(root, path);
    // Unlike in SetString nothing is added to the size, since the data already contains its
    // closing nulls.
    RegSetValueExW(key, Wide(name).c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

void SetDword(HKEY root, const std::string& path, const std::string& name, DWORD value) {
    HKEY key = Create(root, path);
    RegSetValueExW(key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Removes a key with everything below it. A key that is not there is no error, so TearDown can
// list the fixtures of all the cases and a loop can clear a store before it was ever written.
void Delete(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return;
    // With a null subkey this empties the key but leaves the key itself, which is why a second
    // step through the parent follows.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    // The path needs at least one backslash: "CLSID\{...}" splits into the parent "CLSID" and the
    // leaf "{...}".
    const std::size_t slash = path.rfind('\\');
    HKEY parent = nullptr;
    if (RegOpenKeyExW(root, Wide(path.substr(0, slash)).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &parent) == ERROR_SUCCESS) {
        // RegDeleteKeyW refuses a key that still has subkeys, so this works only after the tree
        // above has been emptied.
        RegDeleteKeyW(parent, Wide(path.substr(slash + 1)).c_str());
        RegCloseKey(parent);
    }
}

std::string Endpoint(const char* flow, const char* guid) { return std::string(kMmDevices) + flow + "\\" + guid; }
std::string Fx(const char* guid, const char* flow = "Render") { return Endpoint(flow, guid) + "\\FxProperties"; }

std::string ProgramFolderNarrow() {
    const std::wstring folder = module_test::ProgramFolder();
    return std::string(folder.begin(), folder.end());
}

// The exit code and captured text of one run. A status of -1 means there is no output to read; the
// cases expect 0 when the effect is applied, 1 when it is not, and 2 for a bad option value.
struct DoctorRun {
    int status = -1;
    std::string output;
};

// lfxhost.exe beside this program with `arguments`; its standard output, with standard error
// left out (Wine's ALSA library talks there).
DoctorRun Doctor(const std::string& arguments) {
    // A file of its own for every run: a child of the doctor may still hold the last one open.
    static int runs = 0;
    const std::string outputPath = ProgramFolderNarrow() + "\\doctor-output-" + std::to_string(++runs) + ".txt";
    DoctorRun run;
    run.status = module_test::RunLfxhost(L"doctor " + Wide(arguments), Wide(outputPath), true);
    // The output stays empty here, so Verdict then answers "(endpoint not reported)" and Check
    // answers "", and the expectations fail with a readable value.
    if (run.status == -1) return run;
    std::ifstream file(outputPath, std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    run.output = stream.str();
    // Closed before the delete, because Windows does not remove a file while this stream holds it
    // open.
    file.close();
    DeleteFileW(Wide(outputPath).c_str());
    return run;
}

// The JSON block of the endpoint with that GUID, from its "guid" to the end of its checks.
std::string Block(const DoctorRun& run, const char* guid) {
    // The match is exact, so the GUID must be given with braces and in the upper case the doctor
    // prints, even when the command line spelled it otherwise.
    const std::size_t start = run.output.find(std::string("\"guid\": \"") + guid + "\"");
    if (start == std::string::npos) return {};
    // The end is recognised by the indentation of the closing bracket, so a change in the JSON
    // layout breaks it. If the marker is absent, the length becomes huge and substr runs to the
    // end of the output.
    return run.output.substr(start, run.output.find("     ]}", start) - start);
}

// Takes the text between the quotes after the key, so a line with "verdict": "not-applied" gives
// not-applied. The fallback equals no real verdict, which lets cases assert that an endpoint was
// left out.
std::string Verdict(const DoctorRun& run, const char* guid) {
    const std::string block = Block(run, guid);
    const std::string key = "\"verdict\": \"";
    const std::size_t at = block.find(key);
    return at == std::string::npos ? "(endpoint not reported)" : block.substr(at + key.size(), block.find('"', at + key.size()) - at - key.size());
}

// The status of the check `id` in the endpoint's block, "" when it has none.
std::string Check(const DoctorRun& run, const char* guid, const char* id) {
    const std::string block = Block(run, guid);
    // Relies on the doctor writing id first and status right after it, with exactly this spacing.
    // Any other order reads as a missing check.
    const std::string key = std::string("{\"id\": \"") + id + "\", \"status\": \"";
    const std::size_t at = block.find(key);
    return at == std::string::npos ? "" : block.substr(at + key.size(), block.find('"', at + key.size()) - at - key.size());
}

// The whole line of the check `id` in the endpoint's block.
std::string CheckLine(const DoctorRun& run, const char* guid, const char* id) {
    // Used to look for a name or value inside the message; it depends on the doctor writing one
    // check per line.
    const std::string block = Block(run, guid);
    const std::size_t at = block.find(std::string("{\"id\": \"") + id + "\"");
    return at == std::string::npos ? "" : block.substr(at, block.find('\n', at) - at);
}

// Driver, endpoint GUIDs and module registration are shared by the whole suite, while effect
// stores and hand-made classes belong to a single case. A new case must write only what TearDown
// removes, or clean up after itself before its expectations.
class DoctorFixtures : public ::testing::Test {
protected:
    // The order matters: the driver and GUIDs must be in the registry before the first doctor run,
    // as that run makes Wine create the endpoint keys under those GUIDs.
    static void SetUpTestSuite() {
        // Wine's ALSA driver with fixed GUIDs for the null device's two endpoints.
        SetString(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Audio", "alsa");
        // A GUID in memory order: the first three groups are little-endian, the last eight bytes
        // are in reading order. So ef be ad de is DEADBEEF, fe ca is CAFE and 0d f0 is F00D, which
        // together give kRender.
        SetGuid("0,default", {0xef, 0xbe, 0xad, 0xde, 0xfe, 0xca, 0x0d, 0xf0, 1, 2, 3, 4, 5, 6, 7, 8});
        SetGuid("1,default", {0xef, 0xbe, 0xad, 0xde, 0xfe, 0xca, 0x0d, 0xf0, 1, 2, 3, 4, 5, 6, 7, 0xaa});
        // A failed registration ends the set-up here. The /s switch keeps regsvr32 from showing a
        // message box that would block the run, and the quotes allow a path with spaces.
        ASSERT_EQ(0, module_test::RunRegsvr32(L"/s \"" + module_test::DllPath() + L"\""));
        // The first run lets Wine write the endpoints' keys.
        Doctor("--flow all");
    }
    static void TearDownTestSuite() { module_test::RunRegsvr32(L"/u /s \"" + module_test::DllPath() + L"\""); }

    static void SetGuid(const char* device, const std::vector<BYTE>& bytes) {
        HKEY key = Create(HKEY_CURRENT_USER, std::string("Software\\Wine\\Drivers\\winealsa.drv\\devices\\") + device);
        RegSetValueExW(key, L"guid", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }

    // Runs after a failed case as well, so one failure does not leak its fixture into the next
    // case.
    void TearDown() override {
        Delete(HKEY_LOCAL_MACHINE, Fx(kRender));
        Delete(HKEY_LOCAL_MACHINE, Fx(kCapture, "Capture"));
        Delete(HKEY_LOCAL_MACHINE, Endpoint("Render", kOld));
        Delete(HKEY_LOCAL_MACHINE, Endpoint("Render", kOrphan));
        // This key is Wine's own and describes the active endpoint, so only the one value a case
        // may have added goes, not the key.
        HKEY properties = Create(HKEY_LOCAL_MACHINE, Endpoint("Render", kRender) + "\\Properties");
        RegDeleteValueW(properties, Wide(kSysFx).c_str());
        RegCloseKey(properties);
        for (const char* clsid : {kOther, kTestClass}) {
            Delete(HKEY_CLASSES_ROOT, std::string("AudioEngine\\AudioProcessingObjects\\") + clsid);
            Delete(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid);
        }
        // NoAudioDriverListsNoEndpoint blanks this value; without the reset the cases after it
        // would find no endpoints.
        SetString(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Audio", "alsa");
    }

    // ZAVOLFX as the render endpoint's LFX with a stage on: the effect would be applied.
    static void Attach(const char* guid = kRender, const char* flow = "Render") {
        // Overwrites the LFX slot but leaves other values in the store alone. A case that needs a
        // clean store deletes it first.
        SetString(HKEY_LOCAL_MACHINE, Fx(guid, flow), kLfx, kZavo);
        SetDword(HKEY_LOCAL_MACHINE, Fx(guid, flow), kStereoEnable, 1);
    }
};

// The full healthy picture: statuses of info and skip, which Wine cannot avoid for some checks,
// keep neither the verdict nor the exit code from being good.
TEST_F(DoctorFixtures, AttachedEffectIsAppliedUnconfirmed) {
    Attach();
    const DoctorRun run = Doctor("--json");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Verdict(run, kRender), "applied-unconfirmed") << run.output;
    const struct {
        const char* id;
        const char* status;
    } kExpected[] = {
        {"wine", "info"}, {"services", "skip"}, {"endpoint-state", "pass"}, {"default-device", "pass"},
        {"fx-store", "pass"}, {"lfx-present", "pass"}, {"lfx-shadowed", "pass"}, {"enhancements", "pass"},
        {"apo-record", "pass"}, {"com-class", "pass"}, {"record-match", "pass"}, {"both-registrations", "info"},
        {"module-load", "pass"},
        {"module-format", "pass"}, {"module-manifest", "pass"},
        {"module-signature", "info"}, {"loaded", "skip"}, {"stale-module", "skip"},
        {"orphan", "pass"}, {"other-owner", "pass"}, {"settings-transparent", "pass"},
    };
    // A check the doctor does not print comes back as "" and fails too, so this also guards
    // against checks that disappear.
    for (const auto& expected : kExpected) EXPECT_EQ(Check(run, kRender, expected.id), expected.status) << expected.id;
    EXPECT_NE(Block(run, kRender).find("\"mix_format\": {\"rate\": "), std::string::npos) << run.output;
    // The test build's module is not signed, and Wine's WinVerifyTrust says so.
    EXPECT_NE(run.output.find("TRUST_E_NOSIGNATURE 0x800B0100: unsigned"), std::string::npos) << run.output;
    EXPECT_NE(Block(run, kRender).find("\"default_for\": [\"console\", \"multimedia\", \"communications\"]"),
              std::string::npos);
}

// Three ways for the slot to lack a usable effect. In the last one the telling check is only a
// warning, yet the verdict is still not-applied.
TEST_F(DoctorFixtures, TheEffectStoreDecidesTheFirstFailure) {
    const struct {
        const char* name;
        void (*fixture)();
        const char* id;
        const char* status;
    } kCases[] = {
        {"no effect store", [] {}, "fx-store", "fail"},
        {"no LFX", [] { SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kGfx, kZavo); }, "lfx-present", "fail"},
        {"dangling LFX", [] { SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kLfx, kDangling); }, "other-owner", "warn"},
    };
    for (const auto& test : kCases) {
        // Rows must not build on each other: without this the GFX value of the second row would
        // still be there in the third.
        Delete(HKEY_LOCAL_MACHINE, Fx(kRender));
        test.fixture();
        // The endpoint does not name the class: --endpoint makes it count.
        const DoctorRun run = Doctor(std::string("--json --endpoint ") + kRender);
        EXPECT_EQ(run.status, 1) << test.name;
        EXPECT_EQ(Verdict(run, kRender), "not-applied") << test.name;
        EXPECT_EQ(Check(run, kRender, test.id), test.status) << test.name << "\n" << run.output;
    }
}

TEST_F(DoctorFixtures, AnotherClassInTheSlotIsNamed) {
    // The first half puts a foreign class in the LFX slot, and the doctor must print the friendly
    // name from its record rather than just the GUID.
    SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kLfx, kOther);
    SetString(HKEY_CLASSES_ROOT, std::string("AudioEngine\\AudioProcessingObjects\\") + kOther, "FriendlyName", "Other APO");
    const DoctorRun run = Doctor(std::string("--json --endpoint ") + kRender);
    EXPECT_EQ(Check(run, kRender, "lfx-present"), "fail");
    EXPECT_NE(CheckLine(run, kRender, "lfx-present").find("Other APO"), std::string::npos) << run.output;
    EXPECT_EQ(Check(run, kRender, "other-owner"), "warn");
    // A GFX of a class that is not installed, beside ZAVOLFX.
    Attach();
    // Attach has just replaced the LFX, so only the GFX slot is wrong now. That earns a warning
    // but leaves the verdict standing, because the LFX itself is fine.
    SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kGfx, kDangling);
    const DoctorRun dangling = Doctor("--json");
    EXPECT_EQ(Check(dangling, kRender, "other-owner"), "warn");
    EXPECT_NE(CheckLine(dangling, kRender, "other-owner").find("not installed"), std::string::npos) << dangling.output;
    EXPECT_EQ(Verdict(dangling, kRender), "applied-unconfirmed");
}

TEST_F(DoctorFixtures, StreamModeAndEndpointEffectsShadowTheLfx) {
    for (const char* pid : {"5", "6", "7", "13", "14", "15"}) {
        // Clears the slot of the previous round; otherwise pid 5 would go on shadowing the LFX and
        // the later pids would prove nothing.
        Delete(HKEY_LOCAL_MACHINE, Fx(kRender));
        Attach();
        const std::string name = std::string("{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},") + pid;
        // The one-digit pids 5, 6 and 7 hold a single class as a string, while 13, 14 and 15 hold
        // a list as REG_MULTI_SZ.
        if (std::string(pid).size() == 1) SetString(HKEY_LOCAL_MACHINE, Fx(kRender), name, kOther);
        else SetMulti(HKEY_LOCAL_MACHINE, Fx(kRender), name, {kOther});
        const DoctorRun run = Doctor("--json");
        EXPECT_EQ(run.status, 1) << pid;
        EXPECT_EQ(Check(run, kRender, "lfx-shadowed"), "fail") << pid << "\n" << run.output;
        EXPECT_EQ(Verdict(run, kRender), "not-applied") << pid;
    }
}

TEST_F(DoctorFixtures, DisableSysFxInEitherStoreTurnsEnhancementsOff) {
    Attach();
    // A value that is present but 0 must count the same as none at all.
    SetDword(HKEY_LOCAL_MACHINE, Fx(kRender), kSysFx, 0);
    EXPECT_EQ(Check(Doctor("--json"), kRender, "enhancements"), "pass");
    SetDword(HKEY_LOCAL_MACHINE, Fx(kRender), kSysFx, 1);
    DoctorRun run = Doctor("--json");
    EXPECT_EQ(Check(run, kRender, "enhancements"), "fail");
    EXPECT_NE(CheckLine(run, kRender, "enhancements").find("FxProperties"), std::string::npos) << run.output;
    // Back to 0, so that the next failure can come only from the endpoint's Properties key and the
    // message must name that store.
    SetDword(HKEY_LOCAL_MACHINE, Fx(kRender), kSysFx, 0);
    SetDword(HKEY_LOCAL_MACHINE, Endpoint("Render", kRender) + "\\Properties", kSysFx, 1);
    run = Doctor("--json");
    EXPECT_EQ(Check(run, kRender, "enhancements"), "fail");
    EXPECT_NE(CheckLine(run, kRender, "enhancements").find("endpoint store"), std::string::npos) << run.output;
    EXPECT_EQ(run.status, 1);
}

// A 512-byte file with the headers of a 32-bit image.
std::string WriteX86Image() {
    const std::string path = ProgramFolderNarrow() + "\\x86_image.dll";
    std::vector<char> bytes(512, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Offset 0x3c of the DOS header holds the position of the PE signature; 0x40 places it right
    // behind the 64-byte header.
    bytes[0x3c] = 0x40;
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    // The machine field follows the four signature bytes, at 0x40 + 4 = 0x44, low byte first.
    bytes[0x44] = 0x4c;  // IMAGE_FILE_MACHINE_I386, 0x014c
    bytes[0x45] = 0x01;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // doctor run opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Runs the doctor with --clsid on a hand-registered class. The verdict is not-applied in all rows,
// even the last, whose registration passes but whose module then fails to load.
TEST_F(DoctorFixtures, TheClassRegistrationIsCheckedFileAndThreadingModelToo) {
    const std::string record = std::string("AudioEngine\\AudioProcessingObjects\\") + kTestClass;
    const std::string server = std::string("CLSID\\") + kTestClass + "\\InprocServer32";
    const std::string x86 = WriteX86Image();
    const std::wstring dll = module_test::DllPath();
    const struct {
        const char* name;
        std::string file;
        DWORD type;
        const char* threading;
        const char* apoRecord;
        const char* comClass;
    } kCases[] = {
        {"not registered", "", 0, nullptr, "fail", "fail"},
        {"missing file", "C:\\nowhere\\ZAVOLFXAPO.dll", REG_SZ, "Both", "pass", "fail"},
        {"32-bit file", x86, REG_SZ, "Both", "pass", "fail"},
        {"apartment", std::string(dll.begin(), dll.end()), REG_SZ, "Apartment",
         "pass", "fail"},
        {"expanded path", "%SystemRoot%\\system32\\kernel32.dll", REG_EXPAND_SZ, "Both", "pass", "pass"},
    };
    for (const auto& test : kCases) {
        // TearDown runs only after the whole table, so each row clears the previous registration
        // itself.
        Delete(HKEY_CLASSES_ROOT, record);
        Delete(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kTestClass);
        SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kLfx, kTestClass);
        // An empty file means "register nothing". The skip also matters because that row's
        // threading is null, and a std::string cannot be made from a null pointer.
        if (!test.file.empty()) {
            SetString(HKEY_CLASSES_ROOT, record, "FriendlyName", "Test APO");
            // The type comes from the row: only REG_EXPAND_SZ marks %SystemRoot% as something to
            // expand.
            SetString(HKEY_CLASSES_ROOT, server, "", test.file, test.type);
            SetString(HKEY_CLASSES_ROOT, server, "ThreadingModel", test.threading);
        }
        const DoctorRun run = Doctor(std::string("--json --clsid ") + kTestClass);
        EXPECT_EQ(Check(run, kRender, "apo-record"), test.apoRecord) << test.name << "\n" << run.output;
        EXPECT_EQ(Check(run, kRender, "com-class"), test.comClass) << test.name << "\n" << run.output;
        EXPECT_EQ(Verdict(run, kRender), "not-applied") << test.name;
    }
    // kernel32.dll has no DllGetClassObject: the module check fails after the class passes.
    EXPECT_EQ(Check(Doctor(std::string("--json --clsid ") + kTestClass), kRender, "module-load"), "fail");
    // Like the run before it, this one depends on the table order, since the registration of the
    // last row is still in place.
    EXPECT_EQ(Check(Doctor(std::string("--json --clsid ") + kTestClass), kRender, "both-registrations"), "info");
}

// The registration check warns about a registered record that differs, and so does the doctor.
TEST_F(DoctorFixtures, ARegisteredRecordThatDiffersFromTheModulesIsNamed) {
    Attach();
    const std::string record = std::string("AudioEngine\\AudioProcessingObjects\\") + kZavo;
    DWORD original = 0;
    DWORD size = sizeof original;
    // Stops before anything is changed if the original value cannot be read, as there would be
    // nothing to restore.
    ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CLASSES_ROOT, Wide(record).c_str(), L"MaxInstances", RRF_RT_REG_DWORD,
                                          nullptr, &original, &size));
    // One more than the registered value differs from it whatever that value is.
    SetDword(HKEY_CLASSES_ROOT, record, "MaxInstances", original + 1);
    const DoctorRun run = Doctor("--json");
    // Restored right after the run and before the expectations. The record belongs to the whole
    // suite and TearDown does not touch it.
    SetDword(HKEY_CLASSES_ROOT, record, "MaxInstances", original);
    EXPECT_EQ(Check(run, kRender, "record-match"), "warn") << run.output;
    EXPECT_NE(CheckLine(run, kRender, "record-match").find("MaxInstances"), std::string::npos) << run.output;
    // A second run shows that the warning came from the changed value alone and that the restore
    // worked.
    EXPECT_EQ(Check(Doctor("--json"), kRender, "record-match"), "pass");
}

TEST_F(DoctorFixtures, AModuleWithAManifestIsNamed) {
    // The check tool's test module built with a manifest, registered by hand under its class id.
    constexpr const char* kCheckModule = "{9B1C6E2D-3F4A-4B5C-8D7E-1A2B3C4D5E6F}";
    const std::wstring dll = module_test::ProgramFolder() + L"\\lfxcheckmodule_manifest.dll";
    SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kLfx, kCheckModule);
    SetString(HKEY_CLASSES_ROOT, std::string("AudioEngine\\AudioProcessingObjects\\") + kCheckModule, "FriendlyName", "Check APO");
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kCheckModule + "\\InprocServer32", "", std::string(dll.begin(), dll.end()));
    SetString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kCheckModule + "\\InprocServer32", "ThreadingModel", "Both");
    const DoctorRun run = Doctor(std::string("--json --clsid ") + kCheckModule);
    // Removed here because TearDown knows only kOther and kTestClass; the slot in the effect store
    // is left to it.
    Delete(HKEY_CLASSES_ROOT, std::string("AudioEngine\\AudioProcessingObjects\\") + kCheckModule);
    Delete(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kCheckModule);
    EXPECT_EQ(Check(run, kRender, "com-class"), "pass") << run.output;
    EXPECT_EQ(Check(run, kRender, "module-manifest"), "warn") << run.output;
}

TEST_F(DoctorFixtures, EndpointsWindowsNoLongerListsAreNamed) {
    // A key with FriendlyName is listed as not present; one without is an orphan.
    SetString(HKEY_LOCAL_MACHINE, Endpoint("Render", kOld) + "\\Properties", kFriendlyName, "Old Speakers");
    // Both stale keys name the class in their LFX slot, which is what makes the doctor bring them
    // up.
    SetString(HKEY_LOCAL_MACHINE, Fx(kOld), kLfx, kZavo);
    SetString(HKEY_LOCAL_MACHINE, Fx(kOrphan), kLfx, kZavo);
    const DoctorRun run = Doctor("--json");
    // The class is attached only to endpoints that are not active, so nothing counts as applied.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Verdict(run, kOld), "not-applied") << run.output;
    EXPECT_EQ(Check(run, kOld, "endpoint-state"), "fail");
    EXPECT_EQ(Check(run, kOld, "default-device"), "skip");
    EXPECT_EQ(Check(run, kOld, "orphan"), "warn");
    EXPECT_NE(run.output.find(std::string("\"orphans\": [{\"guid\": \"") + kOrphan), std::string::npos) << run.output;
    // The active endpoint, which does not name the class, is listed and does not count.
    EXPECT_NE(Block(run, kRender).find("\"counts\": false"), std::string::npos);
}

TEST_F(DoctorFixtures, AFormatTheModuleRefusesFailsModuleFormat) {
    // A not-present endpoint whose mix format is 16-bit mono at 8000 Hz: ZAVOLFX takes float only.
    const std::string properties = Endpoint("Render", kOld) + "\\Properties";
    SetString(HKEY_LOCAL_MACHINE, properties, kFriendlyName, "Old Phone");
    SetString(HKEY_LOCAL_MACHINE, Fx(kOld), kLfx, kZavo);
    SetDword(HKEY_LOCAL_MACHINE, Fx(kOld), kStereoEnable, 1);
    // Low byte first: 0x40, 0x1f is 0x1F40, the 8000 Hz the message must mention. At 2 bytes a
    // frame that makes 16000 bytes a second, 0x3E80.
    const BYTE pcm[18] = {1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0, 0, 0};
    HKEY key = Create(HKEY_LOCAL_MACHINE, properties);
    RegSetValueExW(key, L"{f19f064d-082c-4e27-bc73-6882a1bb8e4c},0", 0, REG_BINARY, pcm, sizeof pcm);
    RegCloseKey(key);
    // Gives the active endpoint the same effect, so one run shows the module refusing one format
    // and accepting another.
    Attach();
    const DoctorRun run = Doctor("--json");
    EXPECT_EQ(Check(run, kOld, "module-format"), "fail") << run.output;
    EXPECT_NE(CheckLine(run, kOld, "module-format").find("8000 Hz"), std::string::npos);
    // The active endpoint's own format, as Wine's driver gives it, is taken.
    EXPECT_EQ(Check(run, kRender, "module-format"), "pass") << run.output;
}

TEST_F(DoctorFixtures, FlowsAreDiagnosedApart) {
    // Only the capture endpoint gets the effect. Without --flow the doctor looks at render
    // endpoints alone, finds none with the class and returns 1; with --flow all it returns 0, and
    // the bare render endpoint is listed without counting.
    Attach(kCapture, "Capture");
    const DoctorRun render = Doctor("--json");
    EXPECT_EQ(render.status, 1) << render.output;
    EXPECT_EQ(Verdict(render, kCapture), "(endpoint not reported)");
    const DoctorRun all = Doctor("--json --flow all");
    EXPECT_EQ(all.status, 0) << all.output;
    EXPECT_EQ(Verdict(all, kCapture), "applied-unconfirmed") << all.output;
    EXPECT_NE(Block(all, kRender).find("\"counts\": false"), std::string::npos);
}

TEST_F(DoctorFixtures, EveryStageOffLeavesTheOutputUnchanged) {
    // Attach is avoided on purpose of the check: it would also write the stage value, and here no
    // stage may be on.
    SetString(HKEY_LOCAL_MACHINE, Fx(kRender), kLfx, kZavo);
    const DoctorRun run = Doctor("--json");
    EXPECT_EQ(Check(run, kRender, "settings-transparent"), "warn");
    EXPECT_EQ(Verdict(run, kRender), "applied-unconfirmed");
    EXPECT_EQ(run.status, 0);
}

TEST_F(DoctorFixtures, EndpointIsSelectedByIdGuidOrName) {
    Attach();
    // Four spellings of one endpoint: the full id, a lower-case GUID, a GUID without braces, and
    // the name, which is quoted because it contains a space.
    for (const std::string& given : {std::string("{0.0.0.00000000}.") + kRender, std::string("{deadbeef-cafe-f00d-0102-030405060708}"),
                                    std::string("DEADBEEF-CAFE-F00D-0102-030405060708"), std::string("\"Out: default\"")}) {
        const DoctorRun run = Doctor("--json --endpoint " + given);
        EXPECT_EQ(Verdict(run, kRender), "applied-unconfirmed") << given;
        EXPECT_EQ(Verdict(run, kCapture), "(endpoint not reported)") << given;
    }
    const DoctorRun none = Doctor("--endpoint nothing");
    EXPECT_EQ(none.status, 1);
    // An invalid option value has its own exit code, 2, distinct from the 1 of an endpoint that
    // was not found.
    EXPECT_EQ(Doctor("--flow sideways").status, 2);
}

TEST_F(DoctorFixtures, NoAudioDriverListsNoEndpoint) {
    // An empty driver name leaves Wine without audio endpoints. The effect store written next
    // still names the class, yet the summary must stay at zero.
    SetString(HKEY_CURRENT_USER, "Software\\Wine\\Drivers", "Audio", "");
    Attach();
    const DoctorRun run = Doctor("--json --flow all");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("\"summary\": {\"applied\": 0, \"not_applied\": 0, \"unknown\": 0"), std::string::npos)
        << run.output;
    // Without --json the same situation is reported as text, and still has to say why there is
    // nothing to judge.
    const DoctorRun text = Doctor("");
    EXPECT_NE(text.output.find("no endpoint in scope"), std::string::npos) << text.output;
}

}  // namespace
