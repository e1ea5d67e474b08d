// Reading and cleaning the registry below HKEY_CLASSES_ROOT in tests, with the same calls on both
// builds: under Wine the real registry, natively the in-memory one.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "server/wide_string.h"

namespace test_registry {

bool KeyExists(const WString& path);
std::vector<WString> SubkeyNames(const WString& path);
// Value names in the order the registry lists them; the default value is the empty name.
std::vector<WString> ValueNames(const WString& path);
// The REG_SZ value `name` (null: the default value) without its terminator; false when the key
// or the value is missing or not a string.
bool ReadString(const WString& path, const WCHAR* name, WString* value);
bool ReadDword(const WString& path, const WCHAR* name, DWORD* value);
void CreateKey(const WString& path);
void WriteString(const WString& path, const WCHAR* name, const WString& value);
// Deletes the key with its whole subtree; a missing key is fine.
void DeleteTree(const WString& path);

// Below any root key: whether the key exists, and the type and bytes of a value (null name: the
// default value); false when the key or the value is missing.
bool KeyExists(HKEY root, const WString& path);
bool ReadValue(HKEY root, const WString& path, const WCHAR* name, DWORD* type,
               std::vector<BYTE>* data);

}  // namespace test_registry
