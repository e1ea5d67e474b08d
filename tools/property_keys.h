// The endpoint property keys an LFX APO reads as its settings, by the names the tool's --set,
// --settings and --change-at take. The tool still drives the APO only through the property store,
// as the audio engine does; it takes the keys from the effect host's settings table
// (lfx/setting_table.h), so the two can never disagree.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace lfxhost {

struct SettingKey {
    const char* name;
    PROPERTYKEY key;
    // VT_UI4 or VT_LPWSTR: the type the APO expects the value to have.
    VARTYPE type;
};

// The key of that name, or null.
const SettingKey* FindSettingKey(std::string_view name);

// All keys, in a fixed order, and their count.
const SettingKey* SettingKeys();
int SettingKeyCount();

}  // namespace lfxhost
