/*
 * Registry helpers for tests; each call opens what it needs and closes it again, so no handle
 * outlives a helper. The functions that take only a path work below HKEY_CLASSES_ROOT, and the
 * overloads with a root accept another root key. A failed open gives false or an empty list, while
 * the creating and deleting helpers drop errors, so a failed setup shows only in later reads.
 */
#include "test_registry.h"

namespace test_registry {

namespace {

HKEY Open(const WString& path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys: for A\B\C it
// deletes C, then B, then A. A name that cannot be opened ends the call, so a missing key passes
// silently.
void DeleteBelow(HKEY parent, const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    for (;;) {
        WCHAR child[256];
        DWORD length = 256;
        // Index 0 on each pass, since deleting the child moves the next one to the front; a rising
        // index would skip subkeys.
        if (RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        DeleteBelow(key, child);
    }
    RegCloseKey(key);
    RegDeleteKeyW(parent, name);
}

}  // namespace

bool KeyExists(const WString& path) {
    HKEY key = Open(path, KEY_READ);
    if (key == nullptr) return false;
    RegCloseKey(key);
    return true;
}

std::vector<WString> SubkeyNames(const WString& path) {
    std::vector<WString> names;
    HKEY key = Open(path, KEY_READ);
    if (key == nullptr) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Reset for each name: the call takes the buffer size here and returns the name's length
        // without its terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

std::vector<WString> ValueNames(const WString& path) {
    std::vector<WString> names;
#ifdef _WIN32
    HKEY key = Open(path, KEY_READ);
    if (key == nullptr) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
#else
    for (const auto& value : portable::registry::Values(path)) names.push_back(value.name);
#endif
    return names;
}

bool ReadString(const WString& path, const WCHAR* name, WString* value) {
    value->clear();
    HKEY key = Open(path, KEY_READ);
    if (key == nullptr) return false;
    WCHAR data[1024];
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ || size < sizeof(WCHAR)) return false;
    // Bytes to characters, terminator included: "ab" is stored as 6 bytes, so length is 3, data[2]
    // is the zero and 2 characters are returned.
    const std::size_t length = size / sizeof(WCHAR);
    if (data[length - 1] != 0) return false;
    value->assign(data, length - 1);
    return true;
}

// The query writes straight into the caller's variable before type and size are checked, so *value
// counts only when the result is true.
bool ReadDword(const WString& path, const WCHAR* name, DWORD* value) {
    HKEY key = Open(path, KEY_READ);
    if (key == nullptr) return false;
    DWORD size = sizeof *value;
    DWORD type = REG_NONE;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

void CreateKey(const WString& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

void WriteString(const WString& path, const WCHAR* name, const WString& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The size is in bytes and includes the terminator, which ReadString insists on: "old" takes 8
    // bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

void DeleteTree(const WString& path) { DeleteBelow(HKEY_CLASSES_ROOT, path.c_str()); }

bool KeyExists(HKEY root, const WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool ReadValue(HKEY root, const WString& path, const WCHAR* name, DWORD* type,
               std::vector<BYTE>* data) {
    data->clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE buffer[4096];
    // The query replaces this with the stored size, so empty data succeeds with an empty vector;
    // data over 4096 bytes returns false.
    DWORD size = sizeof buffer;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, type, buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    data->assign(buffer, buffer + size);
    return true;
}

}  // namespace test_registry
