/*
 * Writes and deletes the COM registry keys of the component classes. Registration builds each
 * class's key path from its id, writes the class key and then its server subkey, and undoes
 * everything at the first error. Removal deletes the subkey first and goes on to the next class
 * after an error. The path buffers are fixed arrays, so the size constants must change together
 * with the texts appended to them.
 */
#include "components/class_registration.h"

#include "lfx/effect_component.h"

namespace refcomp {

namespace {

// "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and "...\InprocServer32", zero-terminated.
constexpr int kGuidChars = 39;
// The 6 characters of the CLSID prefix plus the GUID text, whose 39 already include the
// terminating zero: 45 in all.
constexpr int kClassKeyChars = 6 + kGuidChars;
// The backslash and InprocServer32 add 15 characters, giving 60.
constexpr int kServerKeyChars = kClassKeyChars + 15;

const WCHAR* const kClassNames[kComponentCount] = {
    WIDE("ZAVO reference stereo-to-surround upmixer"),
    WIDE("ZAVO reference loudness stage"),
    WIDE("ZAVO reference dialog equalizer"),
    WIDE("ZAVO reference headphone downmixer"),
    WIDE("ZAVO reference speaker downmixer"),
    WIDE("ZAVO reference peak limiter"),
};

// Leaves *length on the terminating zero, so the next call overwrites it and the texts join up.
// The caller provides room for the text and its zero.
void Append(WCHAR* out, int* length, const WCHAR* text) {
    for (const WCHAR* c = text; *c != 0; ++c) out[(*length)++] = *c;
    out[*length] = 0;
}

void ClassKeyPath(int n, WCHAR (&path)[kClassKeyChars]) {
    WCHAR guid[kGuidChars];
    StringFromGUID2(ComponentClassId(n), guid, kGuidChars);
    int length = 0;
    Append(path, &length, WIDE("CLSID\\"));
    Append(path, &length, guid);
}

void ServerKeyPath(int n, WCHAR (&path)[kServerKeyChars]) {
    WCHAR classKey[kClassKeyChars];
    ClassKeyPath(n, classKey);
    int length = 0;
    Append(path, &length, classKey);
    Append(path, &length, WIDE("\\InprocServer32"));
}

LSTATUS SetString(HKEY key, const WCHAR* name, const WCHAR* value) {
    // The registry wants the size in bytes with the terminating zero: "Both" takes (4 + 1) * 2 =
    // 10.
    const auto bytes = static_cast<DWORD>((WideLength(value) + 1) * sizeof(WCHAR));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
}

// Creates (or opens) `path` below HKEY_CLASSES_ROOT and sets its default value and, when
// `valueName` is given, one named value.
LSTATUS WriteKey(const WCHAR* path, const WCHAR* defaultValue, const WCHAR* valueName,
                 const WCHAR* value) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // A null name addresses the key's default value.
    status = SetString(key, nullptr, defaultValue);
    if (status == ERROR_SUCCESS && valueName != nullptr) status = SetString(key, valueName, value);
    RegCloseKey(key);
    return status;
}

LSTATUS WriteClassEntries(int n, LPCWSTR modulePath) {
    WCHAR classKey[kClassKeyChars];
    ClassKeyPath(n, classKey);
    LSTATUS status = WriteKey(classKey, kClassNames[n - 1], nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    WCHAR serverKey[kServerKeyChars];
    ServerKeyPath(n, serverKey);
    return WriteKey(serverKey, modulePath, WIDE("ThreadingModel"), WIDE("Both"));
}

LSTATUS DeleteKeyIfPresent(const WCHAR* path) {
    const LSTATUS status = RegDeleteKeyW(HKEY_CLASSES_ROOT, path);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LSTATUS RemoveClassEntries(int n) {
    WCHAR serverKey[kServerKeyChars];
    ServerKeyPath(n, serverKey);
    // The subkey has to go first, because RegDeleteKeyW refuses a key that still has subkeys.
    const LSTATUS status = DeleteKeyIfPresent(serverKey);
    if (status != ERROR_SUCCESS) return status;
    WCHAR classKey[kClassKeyChars];
    ClassKeyPath(n, classKey);
    return DeleteKeyIfPresent(classKey);
}

}  // namespace

HRESULT RegisterComponentClasses(LPCWSTR modulePath) {
    if (modulePath == nullptr) return E_POINTER;
    for (int n = 1; n <= kComponentCount; ++n) {
        const LSTATUS status = WriteClassEntries(n, modulePath);
        if (status != ERROR_SUCCESS) {
            // Also covers classes not reached yet, as absent keys count as removed. Its result is
            // dropped so that the caller gets the error that stopped registration.
            UnregisterComponentClasses();
            return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT UnregisterComponentClasses() {
    LSTATUS first = ERROR_SUCCESS;
    for (int n = 1; n <= kComponentCount; ++n) {
        const LSTATUS status = RemoveClassEntries(n);
        if (first == ERROR_SUCCESS) first = status;
    }
    return HRESULT_FROM_WIN32(first);
}

}  // namespace refcomp
