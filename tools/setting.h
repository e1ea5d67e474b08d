// One setting assignment, NAME=VALUE, as --set, --change-at and settings files give it: the key
// by its PKEY_ name and a value of the key's type.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tools/property_keys.h"
#include "tools/wide_string.h"

namespace lfxhost {

struct Setting {
    const SettingKey* key = nullptr;
    // The value of a VT_UI4 key.
    UINT32 number = 0;
    // The value of a VT_LPWSTR key, UTF-16.
    WideString text;
};

// Parses "NAME=VALUE"; blanks around the name and the value are ignored. A VT_UI4 value is a
// decimal or 0x-prefixed hexadecimal number below 2^32; a VT_LPWSTR value, the post-mix class,
// is a class id in braces, in UTF-8.
// On failure returns false with the reason in `error`, without a prefix.
bool ParseSetting(std::string_view text, Setting* setting, std::string* error);

// Strict UTF-8 to UTF-16, as a text value is read: overlong forms, surrogates and values above
// U+10FFFF are refused.
bool DecodeSettingText(std::string_view text, WideString* wide);

// A warning when a number lies outside the values the settings table says ZAVOLFX (with its
// reference components) reads, naming what it acts as; empty otherwise. The value is still given
// to the APO as it is: another APO may read it otherwise.
std::string SettingRangeWarning(const Setting& setting);

// Stores the setting's value under its key with IPropertyStore::SetValue; returns its result.
HRESULT ApplySetting(const Setting& setting, IPropertyStore* store);

}  // namespace lfxhost
