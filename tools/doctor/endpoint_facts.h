// What the doctor reads about the system, an endpoint and a class, as plain values: the Windows
// reader (system_reader.h) fills them from the registry and the endpoint enumerator, the unit
// tests fill them by hand, and the diagnoses (diagnoses.h) judge only these. Class ids and GUIDs
// are held as upper-case "{...}" texts; registry value names in lower case, the way Windows
// writes the FxProperties names, so that lookups ignore case.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lfxhost::doctor {

enum class Flow { kRender, kCapture };

// The endpoint states IMMDevice::GetState answers.
inline constexpr std::uint32_t kStateActive = 0x1;
inline constexpr std::uint32_t kStateDisabled = 0x2;
inline constexpr std::uint32_t kStateNotPresent = 0x4;
inline constexpr std::uint32_t kStateUnplugged = 0x8;

// One registry value of the kinds the effect store holds.
struct RegistryValue {
    enum class Type { kString, kMultiString, kDword, kOther };
    Type type = Type::kOther;
    std::string text;                  // kString
    std::vector<std::string> strings;  // kMultiString
    std::uint32_t number = 0;          // kDword
};

using ValueMap = std::map<std::string, RegistryValue>;

// A Disable_SysFx value and the store it was read from.
struct SwitchValue {
    std::uint32_t disabled = 0;  // 0 enabled, 1 disabled
    std::string form;            // "REG_DWORD", "VT_UI4", "VT_BOOL"
};

// The endpoint's own mix format (PKEY_AudioEngine_DeviceFormat).
struct MixFormat {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    std::uint32_t mask = 0;
    std::uint32_t bits = 0;
    bool isFloat = false;
};

// What the module answered for the endpoint's mix format, in a child lfxhost run.
struct FormatProbe {
    bool accepted = false;
    std::string answer;  // the child's message when it refused
};

struct EndpointFacts {
    Flow flow = Flow::kRender;
    std::string id;    // "{0.0.0.00000000}.{GUID}"
    std::string guid;  // "{GUID}"
    std::string name;
    std::uint32_t state = kStateActive;
    // The roles it is the default endpoint for: "console", "multimedia", "communications".
    std::vector<std::string> defaultFor;
    std::string registryPath;  // the endpoint's key, as "HKLM\..."
    bool fxStore = false;
    ValueMap fx;  // the FxProperties values
    // Disable_SysFx as the endpoint's property store answers it, when it holds one.
    std::optional<SwitchValue> endpointSwitch;
    std::optional<MixFormat> mixFormat;
    // Filled by the verb when the module loaded and the endpoint has a mix format.
    std::optional<FormatProbe> formatProbe;
};

// "48000 Hz, 2 channels (mask 0x3), 32-bit float".
std::string MixFormatText(const MixFormat& format);

// A class id as the registry knows it.
struct ClassFacts {
    std::string clsid;
    bool record = false;  // HKCR\AudioEngine\AudioProcessingObjects\{clsid}
    std::string recordPath;
    int recordValues = 0;
    std::string friendlyName;
    bool comClass = false;  // HKCR\CLSID\{clsid}\InprocServer32
    std::string comPath;
    std::string server;      // the default value as stored
    bool serverExpand = false;  // REG_EXPAND_SZ
    std::string serverFile;  // after the expansion
    bool serverExists = false;
    std::string machine;  // "x64", "x86", "arm64", "" when not an image
    std::optional<std::string> threadingModel;
};

// An endpoint key under MMDevices whose effect store names the class, which the enumerator does
// not list.
struct Orphan {
    Flow flow = Flow::kRender;
    std::string guid;
    std::string registryPath;
    std::string slot;  // "LFX", ...
};

// A module image: its size as its PE header gives it (SizeOfImage, in memory or in the file), and
// for a file on disk its last write time, in FILETIME units (100 ns since 1601).
struct FileStamp {
    std::uint32_t imageSize = 0;
    std::uint64_t writeTime = 0;
};

// A module in the engine process's list.
struct EngineModule {
    std::string path;
    std::uint32_t imageSize = 0;  // GetModuleInformation's SizeOfImage
};

// The audio engine process (audiodg.exe) and the modules it holds.
struct EngineFacts {
    enum class Read { kNotRead, kNoProcess, kDenied, kRead };
    Read read = Read::kNotRead;
    std::string answer;  // the call that failed and its error, for kDenied
    std::uint32_t processId = 0;
    std::uint64_t startTime = 0;  // FILETIME units; 0 when unknown
    std::vector<EngineModule> modules;
};

struct SystemFacts {
    std::string wineVersion;  // empty: not Wine
    std::string windowsVersion;
    // The two audio services: "running", "stopped", ... ; empty when not read.
    std::string audioService;
    std::string endpointBuilderService;
    EngineFacts engine;
};

// What loading the module the class names found.
struct ModuleFacts {
    std::string file;         // the file tried; empty when there was none
    std::string fileSource;   // "registered", "--apo"
    bool loadRan = false;
    bool loaded = false;
    std::string loadAnswer;   // the failed step and its HRESULT
    std::string apoOption;    // --apo as given, when it names another file than the registered one
    // The registration check of `lfxhost check` on the registered module: its state ("PASS",
    // "WARN", "FAIL", "SKIP"; empty when it did not run) and reason.
    std::string recordState;
    std::string recordReason;
    // Whether the module file embeds a manifest; unset when it was not read.
    std::optional<bool> manifest;
    // The file as it is on disk now, to compare with the copy the engine holds; unset when unread.
    std::optional<FileStamp> stamp;
    // WinVerifyTrust's answer for the file (an HRESULT; 0 trusted); unset when it was not asked.
    std::optional<std::int32_t> trust;
};

// The class's name, as reports show it: "ZAVOLFX" for the default class, else the id.
std::string ShortName(const std::string& clsid);

const char* FlowName(Flow flow);
std::string StateName(std::uint32_t state);
std::string Lower(std::string text);
std::string Upper(std::string text);

}  // namespace lfxhost::doctor
