/*
 * Collects the facts a diagnosis of audio effects needs from Windows: the endpoints with their
 * property and effect stores, the system and its audio services, the registration of one APO
 * class, and the endpoint keys in the registry that match no listed endpoint. ListEndpoints has to
 * run before FindOrphans, which takes its list to tell known keys from unknown ones; ReadSystem
 * and ReadClass stand alone. Registry reads go through Key, which owns the handle. A read that
 * fails mostly leaves its field at the default, and only ListEndpoints reports an error.
 */
#ifdef _WIN32

#include "tools/doctor/system_reader.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "tools/com_ptr.h"
#include "tools/doctor/effect_slots.h"
#include "tools/host/image_headers.h"
#include "tools/wide_string.h"

namespace lfxhost::doctor {
namespace {

// Ends in a backslash because FlowKey's name is appended to it directly.
constexpr const char* kMmDevices = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\";
// ReadStore accepts only a VT_LPWSTR under this key and only a VT_BLOB under kDeviceFormat, while
// whatever kDisableSysFx holds goes to SwitchFromVariant.
constexpr PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};
constexpr PROPERTYKEY kDeviceFormat = {{0xf19f064d, 0x082c, 0x4e27, {0xbc, 0x73, 0x68, 0x82, 0xa1, 0xbb, 0x8e, 0x4c}}, 0};
constexpr PROPERTYKEY kDisableSysFx = {{0x1da5d803, 0xd492, 0x4edd, {0x8c, 0x23, 0xe0, 0xc0, 0xff, 0xee, 0x7f, 0x0e}}, 5};

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
std::string Narrow(const std::wstring& text) { return Utf8(WideString(text.begin(), text.end())); }

// A registry key opened for reading, closed at the end of its scope.
class Key {
public:
    // KEY_WOW64_64KEY selects the 64-bit view of the registry, so a 32-bit build reads the same
    // keys as a 64-bit one. A key that is missing or denied is no error here: it leaves key_ null,
    // and callers test open() before they read.
    Key(HKEY root, const std::string& path) {
        if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    bool open() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // Every value, by its name in lower case.
    ValueMap Values() const {
        // Each value takes two calls: the first learns the size of its data, the second fetches
        // it. A failure of the first ends the list; a failure of the second, such as data that
        // grew in between, skips that one value.
        ValueMap values;
        for (DWORD index = 0;; ++index) {
            wchar_t name[512];
            DWORD nameLength = 512;
            DWORD type = 0;
            DWORD size = 0;
            if (RegEnumValueW(key_, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
            // The four spare zero bytes keep the buffer non-empty even for a value without data.
            std::vector<BYTE> data(size + 4, 0);
            // The first call replaced the capacity with the length of the name, so it has to be
            // set again.
            nameLength = 512;
            DWORD dataSize = size;
            if (RegEnumValueW(key_, index, name, &nameLength, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
                continue;
            values[Lower(Narrow(std::wstring(name, nameLength)))] = Convert(type, data, dataSize);
        }
        return values;
    }

    std::vector<std::string> Subkeys() const {
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            // A registry key name has at most 255 characters, so the buffer holds any name with
            // its terminator.
            wchar_t name[256];
            DWORD length = 256;
            if (RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(Narrow(std::wstring(name, length)));
        }
        return names;
    }

    // A REG_SZ or REG_EXPAND_SZ value (null name: the default value).
    bool Text(const wchar_t* name, std::string* text, bool* expand = nullptr) const {
        wchar_t buffer[1024] = {};
        DWORD type = 0;
        // The last character is withheld from the call and stays zero, because the registry may
        // return a string without a terminator. A value that needs more than 1023 characters fails
        // the query and gives false, with the outputs untouched.
        DWORD size = sizeof buffer - sizeof(wchar_t);
        if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        *text = Narrow(buffer);
        if (expand != nullptr) *expand = type == REG_EXPAND_SZ;
        return true;
    }

    int ValueCount() const {
        // Stays 0 when the query fails, so an unreadable key counts as one without values.
        DWORD count = 0;
        RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr);
        return static_cast<int>(count);
    }

private:
    // Works from the size the registry reported, not from the padded vector. A type not handled
    // here, or a REG_DWORD that is not four bytes long, comes back as a default RegistryValue.
    static RegistryValue Convert(DWORD type, const std::vector<BYTE>& data, DWORD size) {
        RegistryValue value;
        const wchar_t* chars = reinterpret_cast<const wchar_t*>(data.data());
        const std::size_t count = size / sizeof(wchar_t);
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            value.type = RegistryValue::Type::kString;
            // Stored strings may carry no terminator, one or several, so the text is built by
            // length and its trailing zeros are then dropped.
            std::wstring text(chars, count);
            while (!text.empty() && text.back() == 0) text.pop_back();
            value.text = Narrow(text);
        } else if (type == REG_MULTI_SZ) {
            value.type = RegistryValue::Type::kMultiString;
            // Splits at the zeros and skips empty items: the characters a, 0, b, 0, 0 give "a" and
            // "b". The check after the loop keeps a last item that has no terminator.
            std::wstring item;
            for (std::size_t i = 0; i < count; ++i) {
                if (chars[i] != 0) {
                    item += chars[i];
                } else if (!item.empty()) {
                    value.strings.push_back(Narrow(item));
                    item.clear();
                }
            }
            if (!item.empty()) value.strings.push_back(Narrow(item));
        } else if (type == REG_DWORD && size == 4) {
            value.type = RegistryValue::Type::kDword;
            std::memcpy(&value.number, data.data(), 4);
        }
        return value;
    }

    HKEY key_ = nullptr;
};

std::string FlowKey(Flow flow) { return flow == Flow::kRender ? "Render" : "Capture"; }

std::string EndpointKeyPath(Flow flow, const std::string& guid) { return std::string(kMmDevices) + FlowKey(flow) + "\\" + guid; }

// For display only: the registry calls take the root as a separate handle, so the paths they open
// carry no "HKLM" prefix.
std::string Shown(const std::string& path) { return "HKLM\\" + path; }

// One PROPVARIANT serves all three reads. PropVariantClear frees the string or blob it holds, so
// each result has to be copied out before the clear that follows it.
void ReadStore(IPropertyStore* store, EndpointFacts* endpoint) {
    PROPVARIANT value;
    PropVariantInit(&value);
    // A property the store lacks is answered with success and VT_EMPTY, so the type has to be
    // checked as well as the HRESULT.
    if (SUCCEEDED(store->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR) endpoint->name = Narrow(value.pwszVal);
    PropVariantClear(&value);
    if (SUCCEEDED(store->GetValue(kDisableSysFx, &value))) endpoint->endpointSwitch = SwitchFromVariant(value);
    PropVariantClear(&value);
    if (SUCCEEDED(store->GetValue(kDeviceFormat, &value)) && value.vt == VT_BLOB &&
        value.blob.cbSize >= sizeof(WAVEFORMATEX)) {
        // Copied rather than cast, since the blob is plain bytes with no promised alignment.
        WAVEFORMATEX format{};
        std::memcpy(&format, value.blob.pBlobData, sizeof format);
        MixFormat mix{format.nSamplesPerSec, format.nChannels, 0, format.wBitsPerSample, format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT};
        // With the extensible tag the sample type is in SubFormat, not in the tag. A blob too
        // short for the longer record keeps the values read so far, with a mask of 0 and isFloat
        // false.
        if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && value.blob.cbSize >= sizeof(WAVEFORMATEXTENSIBLE)) {
            WAVEFORMATEXTENSIBLE extensible{};
            std::memcpy(&extensible, value.blob.pBlobData, sizeof extensible);
            mix.mask = extensible.dwChannelMask;
            mix.isFloat = IsEqualGUID(extensible.SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
        }
        endpoint->mixFormat = mix;
    }
    PropVariantClear(&value);
}

// The device allocates the id and the caller has to free it with CoTaskMemFree, so it is copied
// first. Empty when the device gives no id.
std::string IdOf(IMMDevice* device) {
    LPWSTR id = nullptr;
    if (FAILED(device->GetId(&id)) || id == nullptr) return {};
    const std::string text = Narrow(id);
    CoTaskMemFree(id);
    return text;
}

// The GUID at the end of "{0.0.0.00000000}.{GUID}".
std::string GuidOf(const std::string& id) {
    // The match starts at the closing brace of the first part, so two further on is the opening
    // brace of the GUID: in "{0.0.0.00000000}.{ab}" it is found at 15, and the text from 17 gives
    // "{AB}". An id without the separator is used whole. Upper case matters, because FindOrphans
    // compares this with key names it has put in upper case.
    const std::size_t dot = id.rfind("}.{");
    return Upper(dot == std::string::npos ? id : id.substr(dot + 2));
}

// Needs flow and guid set beforehand, since they make up the path. fxStore tells an endpoint
// without an FxProperties key from one whose key is empty; in both cases fx has no values.
void ReadEffectStore(EndpointFacts* endpoint) {
    const std::string path = EndpointKeyPath(endpoint->flow, endpoint->guid);
    endpoint->registryPath = Shown(path);
    const Key fx(HKEY_LOCAL_MACHINE, path + "\\FxProperties");
    endpoint->fxStore = fx.open();
    if (fx.open()) endpoint->fx = fx.Values();
}

// Runs over the finished list because it matches by id. One endpoint may be the default for
// several roles and then collects several names; a flow without a default device is passed over.
void MarkDefaults(IMMDeviceEnumerator* enumerator, std::vector<EndpointFacts>* endpoints) {
    const struct {
        ERole role;
        const char* name;
    } kRoles[] = {{eConsole, "console"}, {eMultimedia, "multimedia"}, {eCommunications, "communications"}};
    for (const Flow flow : {Flow::kRender, Flow::kCapture}) {
        for (const auto& role : kRoles) {
            ComPtr<IMMDevice> device;
            if (FAILED(enumerator->GetDefaultAudioEndpoint(flow == Flow::kRender ? eRender : eCapture, role.role,
                                                           device.Receive())) || !device)
                continue;
            const std::string id = IdOf(device.get());
            for (EndpointFacts& endpoint : *endpoints)
                if (endpoint.id == id) endpoint.defaultFor.push_back(role.name);
        }
    }
}

}  // namespace

// COM has to be initialised on the calling thread. Endpoints are appended to the list, render
// before capture. False means that the enumerator could not be created; a flow or device that
// cannot be read is left out without an error.
bool ListEndpoints(std::vector<EndpointFacts>* endpoints, std::string* error) {
    ComPtr<IMMDeviceEnumerator> enumerator;
    const HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER, IID_IMMDeviceEnumerator,
                                        enumerator.ReceiveVoid());
    if (FAILED(hr) || !enumerator) {
        char text[64];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
        *error = std::string("the system's endpoint enumerator cannot be created: ") + text;
        return false;
    }
    for (const Flow flow : {Flow::kRender, Flow::kCapture}) {
        ComPtr<IMMDeviceCollection> collection;
        // The mask takes in disabled, unplugged and absent devices too, so their keys are not
        // mistaken for orphans later.
        if (FAILED(enumerator->EnumAudioEndpoints(flow == Flow::kRender ? eRender : eCapture, DEVICE_STATEMASK_ALL,
                                                  collection.Receive())) || !collection)
            continue;
        UINT count = 0;
        collection->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            ComPtr<IMMDevice> device;
            if (FAILED(collection->Item(i, device.Receive())) || !device) continue;
            EndpointFacts endpoint;
            endpoint.flow = flow;
            endpoint.id = IdOf(device.get());
            endpoint.guid = GuidOf(endpoint.id);
            DWORD state = 0;
            device->GetState(&state);
            endpoint.state = state;
            ComPtr<IPropertyStore> store;
            if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, store.Receive())) && store) ReadStore(store.get(), &endpoint);
            ReadEffectStore(&endpoint);
            endpoints->push_back(endpoint);
        }
    }
    MarkDefaults(enumerator.get(), endpoints);
    return true;
}

// An empty answer means that the state could not be found out, for instance when access is denied.
// Every state other than SERVICE_RUNNING counts as "stopped", a pending start included.
std::string ServiceState(SC_HANDLE manager, const wchar_t* name) {
    SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
    if (service == nullptr) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? "not installed" : "";
    SERVICE_STATUS status{};
    std::string state;
    if (QueryServiceStatus(service, &status)) state = status.dwCurrentState == SERVICE_RUNNING ? "running" : "stopped";
    CloseServiceHandle(service);
    return state;
}

SystemFacts ReadSystem() {
    SystemFacts facts;
    using WineVersion = const char*(__cdecl*)();
    // Wine's ntdll exports wine_get_version and the Windows one does not, so finding the function
    // is the test for Wine.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto wineVersion = ntdll == nullptr ? nullptr : reinterpret_cast<WineVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wineVersion != nullptr) facts.wineVersion = wineVersion();
    const Key version(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    std::string build;
    if (version.open() && version.Text(L"CurrentBuildNumber", &build)) facts.windowsVersion = "Windows build " + build;
    // Under Wine the services are not queried and both fields keep their defaults.
    if (facts.wineVersion.empty()) {
        SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (manager != nullptr) {
            facts.audioService = ServiceState(manager, L"Audiosrv");
            facts.endpointBuilderService = ServiceState(manager, L"AudioEndpointBuilder");
            CloseServiceHandle(manager);
        }
    }
    return facts;
}

std::string ImageMachine(const std::wstring& file) {
    // FileHeader has the same place and layout in 32-bit and 64-bit headers, so Machine can be
    // read through the 64-bit record whatever the image's width.
    const std::optional<IMAGE_NT_HEADERS64> headers = ReadImageHeaders(std::filesystem::path(file));
    if (!headers) return {};
    switch (headers->FileHeader.Machine) {
        case IMAGE_FILE_MACHINE_AMD64: return "x64";
        case IMAGE_FILE_MACHINE_I386: return "x86";
        case 0xAA64: return "arm64";
        // The number is written in decimal: a Machine of 0x01C4 gives "machine 452".
        default: return "machine " + std::to_string(headers->FileHeader.Machine);
    }
}

// Looks up the APO record and the COM class separately, so either can be found without the other.
// The early returns leave the later fields at their defaults: comClass true with an empty server
// means that InprocServer32 exists but names no module.
ClassFacts ReadClass(const std::string& clsid) {
    ClassFacts facts;
    facts.clsid = clsid;
    const std::string recordPath = "AudioEngine\\AudioProcessingObjects\\" + clsid;
    facts.recordPath = "HKCR\\" + recordPath;
    const Key record(HKEY_CLASSES_ROOT, recordPath);
    facts.record = record.open();
    if (record.open()) {
        facts.recordValues = record.ValueCount();
        record.Text(L"FriendlyName", &facts.friendlyName);
    }
    const std::string comPath = "CLSID\\" + clsid + "\\InprocServer32";
    facts.comPath = "HKCR\\" + comPath;
    const Key server(HKEY_CLASSES_ROOT, comPath);
    facts.comClass = server.open();
    if (!server.open()) return facts;
    std::string threading;
    if (server.Text(L"ThreadingModel", &threading)) facts.threadingModel = threading;
    if (!server.Text(nullptr, &facts.server, &facts.serverExpand) || facts.server.empty()) return facts;
    std::wstring file = Wide(facts.server);
    if (facts.serverExpand) {
        wchar_t expanded[1024] = {};
        // The returned length counts the terminator and is the size needed when the buffer is too
        // small, so above 1024 the expansion is incomplete. The path is then left empty, and
        // serverExists becomes false.
        const DWORD length = ExpandEnvironmentStringsW(file.c_str(), expanded, 1024);
        file = length == 0 || length > 1024 ? std::wstring() : std::wstring(expanded);
    }
    facts.serverFile = Narrow(file);
    std::error_code error;
    // The overload with an error code reports an unreadable path as false instead of throwing.
    facts.serverExists = !file.empty() && std::filesystem::is_regular_file(std::filesystem::path(file), error);
    if (facts.serverExists) facts.machine = ImageMachine(file);
    return facts;
}

// An orphan is an endpoint key whose GUID is not in `listed` for the same flow and whose effect
// store names `clsid` in a slot. An empty list makes every key a candidate.
std::vector<Orphan> FindOrphans(const std::vector<EndpointFacts>& listed, const std::string& clsid) {
    std::vector<Orphan> orphans;
    for (const Flow flow : {Flow::kRender, Flow::kCapture}) {
        const Key root(HKEY_LOCAL_MACHINE, std::string(kMmDevices) + FlowKey(flow));
        if (!root.open()) continue;
        for (const std::string& name : root.Subkeys()) {
            bool known = false;
            for (const EndpointFacts& endpoint : listed) known = known || (endpoint.flow == flow && Upper(name) == endpoint.guid);
            if (known) continue;
            // Only the flow, the GUID and what ReadEffectStore adds are filled in; there is no
            // device to ask for the rest.
            EndpointFacts endpoint;
            endpoint.flow = flow;
            endpoint.guid = Upper(name);
            ReadEffectStore(&endpoint);
            std::string slot;
            if (endpoint.fxStore && ReadSlots(endpoint).Names(clsid, &slot))
                orphans.push_back({flow, endpoint.guid, endpoint.registryPath, slot});
        }
    }
    return orphans;
}

}  // namespace lfxhost::doctor

#endif
