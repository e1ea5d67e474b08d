// An in-memory registry behind the registry calls the module makes, for the Linux build. It keeps
// one tree per process, created empty. Tests can refuse write access below a key or make the
// n-th registry call of a given kind fail, to reach failure paths the real registry cannot show.
#pragma once

#include <string>
#include <vector>

#include "hresult.h"
#include "win_types.h"

struct RegistryKey;
using HKEY = RegistryKey*;
using PHKEY = HKEY*;

HKEY PortableRootKey(int which);
#define HKEY_CLASSES_ROOT (PortableRootKey(0))
#define HKEY_CURRENT_USER (PortableRootKey(1))
#define HKEY_LOCAL_MACHINE (PortableRootKey(2))
#define HKEY_USERS (PortableRootKey(3))
#define HKEY_CURRENT_CONFIG (PortableRootKey(4))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0
#define REG_OPTION_VOLATILE 1
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define DELETE_ACCESS 0x10000

struct SECURITY_ATTRIBUTES;

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM desired, SECURITY_ATTRIBUTES* security, PHKEY result,
                        DWORD* disposition);
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* size);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key that has no subkeys; a key with subkeys gives ERROR_ACCESS_DENIED, as on Windows.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved,
                      LPWSTR keyClass, DWORD* classLength, void* lastWriteTime);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, DWORD* classLength, DWORD* reserved,
                         DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength,
                         DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                         DWORD* securityDescriptor, void* lastWriteTime);
LSTATUS RegCloseKey(HKEY key);

namespace portable::registry {

enum class Call { Create, Open, SetValue, DeleteKey, DeleteValue, Close };

// Removes every key and value and every fault.
void Reset();
// Writes below `path` (for example u"AudioEngine") of HKEY_CLASSES_ROOT are refused with
// ERROR_ACCESS_DENIED; an empty path refuses every write below the root.
void DenyWriteAccess(const std::u16string& path);
// The `nth` (1-based) call of kind `call` from now on fails with `error`.
void FailCall(Call call, int nth, LSTATUS error);
// Number of open handles (root keys not counted), to check that every key is closed.
int OpenHandleCount();

struct Value {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};
// Inspection helpers for tests, relative to HKEY_CLASSES_ROOT, path parts joined by '\\'.
bool KeyExists(const std::u16string& path);
std::vector<std::u16string> SubkeyNames(const std::u16string& path);
std::vector<Value> Values(const std::u16string& path);

}  // namespace portable::registry
