#include "apo/registration.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kTextCapacity = 256;  // characters of each text field, terminator included
constexpr int kGuidTextLength = 39;         // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its zero

const WCHAR kParentKey[] = WIDE("AudioEngine\\AudioProcessingObjects");

// Copies at most 255 characters of `source` and terminates the field.
void CopyText(WCHAR (&field)[kTextCapacity], LPCWSTR source) {
    std::size_t n = 0;
    if (source != nullptr)
        for (; n + 1 < kTextCapacity && source[n] != 0; ++n) field[n] = source[n];
    for (; n < kTextCapacity; ++n) field[n] = 0;
}

// Length of a text field, or kTextCapacity when no terminator lies within the field.
std::size_t FieldLength(const WCHAR (&field)[kTextCapacity]) {
    std::size_t n = 0;
    while (n < kTextCapacity && field[n] != 0) ++n;
    return n;
}

bool FitsField(const WCHAR (&field)[kTextCapacity]) { return FieldLength(field) < kTextCapacity; }

// The i-th entry of the interface list, which runs past the record's one declared element when
// the record carries more than one identifier. Read through bytes so that no array bound of the
// declared record is stepped over.
IID InterfaceAt(const APO_REG_PROPERTIES& record, UINT32 index) {
    IID iid;
    const BYTE* list = reinterpret_cast<const BYTE*>(&record) + offsetof(APO_REG_PROPERTIES, iidAPOInterfaceList);
    std::memcpy(&iid, list + static_cast<std::size_t>(index) * sizeof(IID), sizeof(IID));
    return iid;
}

// "APOInterface" followed by `index` in decimal.
void InterfaceValueName(UINT32 index, WCHAR (&name)[32]) {
    const WCHAR prefix[] = WIDE("APOInterface");
    std::size_t n = 0;
    for (; prefix[n] != 0; ++n) name[n] = prefix[n];
    WCHAR digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<WCHAR>(WIDE('0') + index % 10);
        index /= 10;
    } while (index != 0);
    while (count > 0) name[n++] = digits[--count];
    name[n] = 0;
}

LSTATUS WriteText(HKEY key, LPCWSTR name, const WCHAR* text, std::size_t length) {
    const DWORD size = static_cast<DWORD>((length + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

LSTATUS WriteNumber(HKEY key, LPCWSTR name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LSTATUS WriteGuid(HKEY key, LPCWSTR name, REFGUID guid) {
    WCHAR text[kGuidTextLength];
    StringFromGUID2(guid, text, kGuidTextLength);
    return WriteText(key, name, text, kGuidTextLength - 1);
}

// Closes whatever of the two keys is open when the operation ends, on every path.
struct OpenKeys {
    HKEY parent = nullptr;
    HKEY apo = nullptr;
    OpenKeys() = default;
    OpenKeys(const OpenKeys&) = delete;
    OpenKeys& operator=(const OpenKeys&) = delete;
    ~OpenKeys() {
        if (apo != nullptr) RegCloseKey(apo);
        if (parent != nullptr) RegCloseKey(parent);
    }
};

// Both helpers hand out a key only on success, so that a failing call never leaves a handle
// behind for OpenKeys to close.
LSTATUS CreateKey(HKEY parent, LPCWSTR name, HKEY* key) {
    HKEY created = nullptr;
    const LSTATUS status = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                           nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) *key = created;
    return status;
}

LSTATUS OpenKey(HKEY parent, LPCWSTR name, HKEY* key) {
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(parent, name, 0, KEY_WRITE, &opened);
    if (status == ERROR_SUCCESS) *key = opened;
    return status;
}

// The values of the record in their fixed order; the first failing write ends it.
LSTATUS WriteValues(HKEY key, const APO_REG_PROPERTIES& record) {
    LSTATUS status = WriteText(key, WIDE("FriendlyName"), record.szFriendlyName, FieldLength(record.szFriendlyName));
    if (status != ERROR_SUCCESS) return status;
    status = WriteText(key, WIDE("Copyright"), record.szCopyrightInfo, FieldLength(record.szCopyrightInfo));
    if (status != ERROR_SUCCESS) return status;

    const struct {
        LPCWSTR name;
        DWORD value;
    } numbers[] = {
        {WIDE("MajorVersion"), record.u32MajorVersion},
        {WIDE("MinorVersion"), record.u32MinorVersion},
        {WIDE("Flags"), static_cast<DWORD>(record.Flags)},
        {WIDE("MinInputConnections"), record.u32MinInputConnections},
        {WIDE("MaxInputConnections"), record.u32MaxInputConnections},
        {WIDE("MinOutputConnections"), record.u32MinOutputConnections},
        {WIDE("MaxOutputConnections"), record.u32MaxOutputConnections},
        {WIDE("MaxInstances"), record.u32MaxInstances},
        {WIDE("NumAPOInterfaces"), record.u32NumAPOInterfaces},
    };
    for (const auto& number : numbers) {
        status = WriteNumber(key, number.name, number.value);
        if (status != ERROR_SUCCESS) return status;
    }

    for (UINT32 i = 0; i < record.u32NumAPOInterfaces; ++i) {
        WCHAR name[32];
        InterfaceValueName(i, name);
        status = WriteGuid(key, name, InterfaceAt(record, i));
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

}  // namespace

CRegApoProperties::CRegApoProperties(REFCLSID clsidValue, LPCWSTR friendlyName, LPCWSTR copyrightInfo,
                                     UINT32 majorVersion, UINT32 minorVersion, REFIID interfaceId,
                                     APO_FLAG flags, UINT32 minInputConnections,
                                     UINT32 maxInputConnections, UINT32 minOutputConnections,
                                     UINT32 maxOutputConnections, UINT32 maxInstances)
    : APO_REG_PROPERTIES{} {
    clsid = clsidValue;
    Flags = flags;
    CopyText(szFriendlyName, friendlyName);
    CopyText(szCopyrightInfo, copyrightInfo);
    u32MajorVersion = majorVersion;
    u32MinorVersion = minorVersion;
    u32MinInputConnections = minInputConnections;
    u32MaxInputConnections = maxInputConnections;
    u32MinOutputConnections = minOutputConnections;
    u32MaxOutputConnections = maxOutputConnections;
    u32MaxInstances = maxInstances;
    u32NumAPOInterfaces = 1;
    iidAPOInterfaceList[0] = interfaceId;
}

// The texts are checked before the registry is touched, so that a record that cannot be written
// leaves an earlier registration in place.
HRESULT RegisterApo(const APO_REG_PROPERTIES* record) {
    if (record == nullptr) return E_POINTER;
    if (!FitsField(record->szFriendlyName) || !FitsField(record->szCopyrightInfo)) return E_INVALIDARG;

    OpenKeys keys;
    LSTATUS status = CreateKey(HKEY_CLASSES_ROOT, kParentKey, &keys.parent);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

    WCHAR name[kGuidTextLength];
    StringFromGUID2(record->clsid, name, kGuidTextLength);
    // Nothing of an earlier registration may survive. A key that still has subkeys cannot be
    // deleted; it is then written over in place, which is why the result does not matter.
    RegDeleteKeyW(keys.parent, name);
    status = CreateKey(keys.parent, name, &keys.apo);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

    status = WriteValues(keys.apo, *record);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    return S_OK;
}

HRESULT UnregisterApo(REFCLSID clsid) {
    OpenKeys keys;
    LSTATUS status = OpenKey(HKEY_CLASSES_ROOT, kParentKey, &keys.parent);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    WCHAR name[kGuidTextLength];
    StringFromGUID2(clsid, name, kGuidTextLength);
    status = RegDeleteKeyW(keys.parent, name);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    return S_OK;
}
