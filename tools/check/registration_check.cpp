// Check 3, registration record: GetRegistrationProperties hands out a block the caller frees with
// CoTaskMemFree; its class id is the created class; its connection counts and frame-count rules
// agree with its flags; every interface it lists is answered. When the class is registered, the
// record under AudioEngine\AudioProcessingObjects must say the same, and the class's
// InprocServer32 key must name the threading model "Both": the engine calls the object from its
// own threads.
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/audio_format.h"
#include "tools/check/check_support.h"
#include "tools/host/module_call.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

using WideText = std::basic_string<WCHAR>;

// More interfaces than any module has: a count beyond it is garbage, not a list to read.
constexpr UINT32 kMaxInterfaces = 64;

// Copies each char into one WCHAR with no code-page conversion, so it is right only for ASCII text
// such as the key paths and value names built here.
WideText Widen(const std::string& text) { return WideText(text.begin(), text.end()); }

// An open registry key below HKEY_CLASSES_ROOT, closed at the end of its scope.
class RegistryKeyReader {
public:
    // Any failure to open, a missing key or refused access alike, leaves key_ null. open()
    // returning false therefore means the key could not be read, and the caller must test it
    // before reading values.
    explicit RegistryKeyReader(const WideText& path) {
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegistryKeyReader() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    // A copy would hold the same handle, and the two destructors would close it twice.
    RegistryKeyReader(const RegistryKeyReader&) = delete;
    RegistryKeyReader& operator=(const RegistryKeyReader&) = delete;

    bool open() const { return key_ != nullptr; }

    // What a value read finds: nothing, a value of another type (or size), or the value.
    enum class Found { kMissing, kWrongType, kValue };

    // Use *value only after kValue: a four-byte value of another type is still copied into it
    // before the type is looked at.
    Found Number(const WCHAR* name, DWORD* value) const {
        DWORD type = 0;
        DWORD size = sizeof *value;
        const LONG status = RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        if (status == ERROR_FILE_NOT_FOUND) return Found::kMissing;
        // Both ways of not being a REG_DWORD end here. Data longer than four bytes makes the query
        // fail with ERROR_MORE_DATA, while a four-byte REG_BINARY is read successfully and is
        // turned down by its type.
        return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value ? Found::kValue
                                                                                      : Found::kWrongType;
    }
    // Writes *value only when it returns kValue. RegistrationCheck relies on this: its threading
    // text stays empty, and is shown as "", when the value is missing or is not a REG_SZ.
    Found Text(const WCHAR* name, WideText* value) const {
        WCHAR buffer[512] = {};
        DWORD type = 0;
        DWORD size = sizeof buffer - sizeof(WCHAR);
        const LONG status = RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        if (status == ERROR_FILE_NOT_FOUND) return Found::kMissing;
        if (status != ERROR_SUCCESS || type != REG_SZ) return Found::kWrongType;
        // The size comes back in bytes and counts the stored terminator. With two-byte characters
        // "Both" is normally stored as 10 bytes, which gives five characters here. The loop below
        // drops the trailing zero, since a text that kept it would not compare equal to the
        // four-character "Both".
        WideText text(buffer, size / sizeof(WCHAR));
        while (!text.empty() && text.back() == 0) text.pop_back();
        *value = text;
        return Found::kValue;
    }

#ifdef _WIN32
    // The key's default value as a file path: REG_SZ, or REG_EXPAND_SZ with its variables
    // expanded, as an INF's AddReg writes it.
    bool Server(WideText* path) const {
        WCHAR buffer[1024] = {};
        DWORD type = 0;
        // One character is held back so that the zeroed buffer stays terminated even if the stored
        // string has no terminator, because the buffer is used below as a C string.
        DWORD size = sizeof buffer - sizeof(WCHAR);
        // A null value name reads the key's default value, which is where InprocServer32 keeps the
        // path of the module.
        if (RegQueryValueExW(key_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return false;
        }
        if (type == REG_SZ) {
            *path = buffer;
            return true;
        }
        WCHAR expanded[1024] = {};
        // The result counts characters with the terminator. It is 0 on failure and, when the
        // buffer is too small, the size that would have been needed, so a result above 1024 means
        // there is no complete path to use.
        const DWORD length = ExpandEnvironmentStringsW(buffer, expanded, 1024);
        if (length == 0 || length > 1024) return false;
        *path = expanded;
        return true;
    }
#endif

private:
    HKEY key_ = nullptr;
};

// Characters outside ASCII become '?'. That is enough for messages, and it cannot make a wrong
// interface id look right, because GUID text contains no '?'.
std::string Narrow(const WideText& text) {
    std::string narrow;
    for (const WCHAR c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

// Returns the first contradiction found, or an empty text when the record is consistent. The
// caller must have bounded u32NumAPOInterfaces first, because the last loop reads that many
// entries from the block.
std::string RecordProblem(const Target& target, IAudioProcessingObject* apo, const APO_REG_PROPERTIES& record) {
    if (!IsEqualGUID(record.clsid, target.clsid)) {
        return "the record's class id " + GuidText(record.clsid) + " is not the created class " + GuidText(target.clsid);
    }
    if (record.u32MinInputConnections > record.u32MaxInputConnections ||
        record.u32MinOutputConnections > record.u32MaxOutputConnections) {
        return "the record's minimum connection counts exceed its maximums";
    }
    if (record.u32MaxInputConnections == 0 || record.u32MaxOutputConnections == 0) {
        return "the record allows no input or no output connection";
    }
    // Processing in place writes each output over the buffer of its input, so every input
    // connection needs an output connection to pair with.
    if ((record.Flags & APO_FLAG_INPLACE) != 0 && (record.u32MaxInputConnections != record.u32MaxOutputConnections)) {
        return "the record says APO_FLAG_INPLACE but allows different input and output connection counts";
    }
    if (record.u32NumAPOInterfaces == 0) return "the record lists no interface";
    ComPtr<IAudioProcessingObjectRT> realTime;
    if (FAILED(apo->QueryInterface(IID_IAudioProcessingObjectRT, realTime.ReceiveVoid()))) {
        return "the object does not answer IAudioProcessingObjectRT";
    }
    // With the frame rate fixed across the object, a period in is a period out.
    if ((record.Flags & APO_FLAG_FRAMESPERSECOND_MUST_MATCH) != 0) {
        // Both directions must return the count unchanged, zero included. An object that rounded
        // up to multiples of 480, for example, would pass for 0 and be caught at 1.
        for (const UINT32 frames : {0u, 1u, 480u, 441u, 4096u}) {
            if (realTime->CalcOutputFrames(frames) != frames || realTime->CalcInputFrames(frames) != frames) {
                return "the record says APO_FLAG_FRAMESPERSECOND_MUST_MATCH but CalcOutputFrames or CalcInputFrames "
                       "changes the frame count " + std::to_string(frames);
            }
        }
    }
    // The structure declares room for one interface id and the others follow it in the same block,
    // so the index may run past the declared array but not past the announced count.
    for (UINT32 i = 0; i < record.u32NumAPOInterfaces; ++i) {
        ComPtr<IUnknown> answered;
        if (FAILED(apo->QueryInterface(record.iidAPOInterfaceList[i], answered.ReceiveVoid()))) {
            return "the record lists the interface " + GuidText(record.iidAPOInterfaceList[i]) +
                   ", which the object does not answer";
        }
    }
    return {};
}

// The registered record's values that differ from the object's record, named.
std::vector<std::string> RegistryDifferences(const RegistryKeyReader& key, const APO_REG_PROPERTIES& record) {
    std::vector<std::string> differences;
    // Each row holds the registry value's name, the same name for messages, and what the object's
    // record says.
    const struct {
        const WCHAR* name;
        const char* shown;
        DWORD value;
    } numbers[] = {
        {WIDE("MajorVersion"), "MajorVersion", record.u32MajorVersion},
        {WIDE("MinorVersion"), "MinorVersion", record.u32MinorVersion},
        {WIDE("Flags"), "Flags", static_cast<DWORD>(record.Flags)},
        {WIDE("MinInputConnections"), "MinInputConnections", record.u32MinInputConnections},
        {WIDE("MaxInputConnections"), "MaxInputConnections", record.u32MaxInputConnections},
        {WIDE("MinOutputConnections"), "MinOutputConnections", record.u32MinOutputConnections},
        {WIDE("MaxOutputConnections"), "MaxOutputConnections", record.u32MaxOutputConnections},
        {WIDE("MaxInstances"), "MaxInstances", record.u32MaxInstances},
        {WIDE("NumAPOInterfaces"), "NumAPOInterfaces", record.u32NumAPOInterfaces},
    };
    using Found = RegistryKeyReader::Found;
    // Returns true when there is no value to compare, having already noted why. The empty branches
    // after its calls therefore skip the comparison, and one value never adds two differences.
    const auto absent = [&](Found found, const std::string& shown, const char* type) {
        if (found == Found::kMissing) differences.push_back(shown + " missing");
        if (found == Found::kWrongType) differences.push_back(shown + " is not a " + type);
        return found != Found::kValue;
    };
    for (const auto& number : numbers) {
        DWORD value = 0;
        if (absent(key.Number(number.name, &value), number.shown, "REG_DWORD")) {
        } else if (value != number.value) {
            differences.push_back(std::string(number.shown) + " " + std::to_string(value) + " (the object says " +
                                  std::to_string(number.value) + ")");
        }
    }
    const struct {
        const WCHAR* name;
        const char* shown;
        const WCHAR* value;
    } texts[] = {
        {WIDE("FriendlyName"), "FriendlyName", record.szFriendlyName},
        {WIDE("Copyright"), "Copyright", record.szCopyrightInfo},
    };
    for (const auto& text : texts) {
        WideText value;
        if (absent(key.Text(text.name, &value), text.shown, "REG_SZ")) {
        } else if (value != WideText(text.value)) {
            // The comparison is made on the wide texts and only the message is narrowed, so two
            // names that differ in a non-ASCII character are reported even though both may print
            // with '?' there.
            differences.push_back(std::string(text.shown) + " \"" + Narrow(value) + "\" (the object says \"" +
                                  Narrow(text.value) + "\")");
        }
    }
    // The object's count drives the loop, from APOInterface0 upward. Extra entries in the registry
    // are not looked for here; a differing count shows up under NumAPOInterfaces.
    for (UINT32 i = 0; i < record.u32NumAPOInterfaces; ++i) {
        const std::string name = "APOInterface" + std::to_string(i);
        WideText value;
        // The ids are compared as text, so the registered string has to match the spelling
        // GuidText gives.
        const std::string expected = GuidText(record.iidAPOInterfaceList[i]);
        if (absent(key.Text(Widen(name).c_str(), &value), name, "REG_SZ")) {
        } else if (Narrow(value) != expected) {
            differences.push_back(name + " " + Narrow(value) + " (the object says " + expected + ")");
        }
    }
    return differences;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace

// The object's own record is judged first, then the registration. A contradictory record or a
// class that cannot be created as registered is a failure. A different file, a missing APO record
// or differing values give a warning, and a class that is not registered at all still passes.
Result RegistrationCheck(const Target& target) {
    const ModuleCall call("a call of the registration group (GetRegistrationProperties, DllRegisterServer)");
    ApoDriver apo;
    std::string error;
    if (!CreateApo(target, &apo, &error)) return Fail(error);
    APO_REG_PROPERTIES* record = nullptr;
    const HRESULT hr = apo.object()->GetRegistrationProperties(&record);
    // A success code with a null pointer is also a failure, and is reported as E_POINTER because
    // hr itself would read as success.
    if (FAILED(hr) || record == nullptr) return Fail("GetRegistrationProperties failed: " + HresultText(FAILED(hr) ? hr : E_POINTER));
#ifdef _WIN32
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(CoGetMalloc(1, &allocator))) {
        // DidAlloc answers 1 for a block of this allocator, 0 for a foreign one and -1 when it
        // cannot tell. Only 0 is held against the module, and such a block is neither measured nor
        // passed to CoTaskMemFree, which must be given only its own allocator's memory.
        const int ours = allocator->DidAlloc(record);
        const SIZE_T size = ours != 0 ? allocator->GetSize(record) : 0;
        allocator->Release();
        if (ours == 0) return Fail("GetRegistrationProperties returned memory that CoTaskMemAlloc did not allocate");
        // The block must hold the interface list it announces.
        const SIZE_T needed = sizeof(APO_REG_PROPERTIES) +
                              (record->u32NumAPOInterfaces > 1 ? record->u32NumAPOInterfaces - 1 : 0) * sizeof(IID);
        // The structure already contains one IID, so only the further ones add to the size: three
        // interfaces need the structure plus 32 bytes. The allocator may report more than was
        // asked for, so only a smaller size is an error.
        if (size < needed) {
            CoTaskMemFree(record);
            return Fail("GetRegistrationProperties lists " + std::to_string(record->u32NumAPOInterfaces) +
                        " interfaces in a block of " + std::to_string(size) + " bytes, too small for them");
        }
    }
#endif
    // This must come before RecordProblem and RegistryDifferences, which both loop over the list.
    // Outside Windows the block's size is not checked, so this is the only bound on the count.
    if (record->u32NumAPOInterfaces > kMaxInterfaces) {
        CoTaskMemFree(record);
        return Fail("the record lists " + std::to_string(record->u32NumAPOInterfaces) + " interfaces");
    }
    const std::string problem = RecordProblem(target, apo.object(), *record);
    if (!problem.empty()) {
        CoTaskMemFree(record);
        return Fail(problem);
    }
    const std::string clsid = GuidText(target.clsid);
    const RegistryKeyReader apoKey(Widen("AudioEngine\\AudioProcessingObjects\\" + clsid));
    const RegistryKeyReader classKey(Widen("CLSID\\" + clsid));
    const RegistryKeyReader inproc(Widen("CLSID\\" + clsid + "\\InprocServer32"));
    std::vector<std::string> differences;
    // The comparison reads the record, so it has to run before the block is freed. Its result is
    // kept until the graver registration faults have been ruled out.
    if (apoKey.open()) differences = RegistryDifferences(apoKey, *record);
    CoTaskMemFree(record);
    const std::string summary = "record freed with CoTaskMemFree, class id, connection counts, frame counts and " +
                                std::string("interfaces consistent");
    // With neither key present the class is simply not registered. If only the APO key exists, the
    // next test fails it.
    if (!apoKey.open() && !classKey.open()) {
        return Pass(summary + "; the class is not registered, so no registry entry was compared");
    }
    if (!classKey.open()) {
        return Fail("the APO record is registered but its class CLSID\\" + clsid + " is not: the engine cannot "
                    "create it");
    }
    if (!inproc.open()) {
        return Fail("CLSID\\" + clsid + " is registered without InprocServer32: the class cannot be created");
    }
    WideText threading;
    if (inproc.Text(WIDE("ThreadingModel"), &threading) != RegistryKeyReader::Found::kValue ||
        threading != WideText(WIDE("Both"))) {
        return Fail("InprocServer32 gives ThreadingModel \"" + Narrow(threading) +
                    "\"; it must be \"Both\": the engine calls the object on its own threads");
    }
#ifdef _WIN32
    // The engine loads the file the class names: another copy than the one checked would not
    // show what was changed in this one.
    WideText server;
    // With an error code passed in, equivalent returns false instead of throwing when a file does
    // not exist, so a stale registered path ends in the warning. It compares the files themselves,
    // so two spellings of one path count as the same module.
    std::error_code code;
    if (!target.modulePath.empty() &&
        (!inproc.Server(&server) ||
         !std::filesystem::equivalent(std::filesystem::path(server), std::filesystem::path(target.modulePath), code))) {
        return Warn("the class is registered from " + (server.empty() ? std::string("no file") : Narrow(server)) +
                    ", not from the module checked: the engine loads that file");
    }
#endif
    if (!apoKey.open()) return Warn("the class is registered but has no record under AudioEngine\\AudioProcessingObjects");
    if (!differences.empty()) return Warn("the registered record differs from the object's: " + Join(differences));
    return Pass(summary + "; the registered record matches value by value and ThreadingModel is \"Both\"");
}

}  // namespace lfxhost::check
