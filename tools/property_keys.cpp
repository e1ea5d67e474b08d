#include "tools/property_keys.h"

#include <array>
#include <cstddef>

#include "lfx/setting_table.h"

namespace lfxhost {
namespace {

// Copies of the effect host's settings table, so the tool names exactly the keys the module reads.
// The keys are constant-initialised, so the copies are made before any code can read them.
std::array<SettingKey, kSettingCount> MakeSettingKeys() {
    std::array<SettingKey, kSettingCount> keys{};
    for (std::size_t i = 0; i < kSettingCount; ++i)
        keys[i] = {kSettingTable[i].name, *kSettingTable[i].key, kSettingTable[i].type};
    return keys;
}

const std::array<SettingKey, kSettingCount> kSettingKeys = MakeSettingKeys();

}  // namespace

const SettingKey* FindSettingKey(std::string_view name) {
    for (const SettingKey& key : kSettingKeys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

const SettingKey* SettingKeys() { return kSettingKeys.data(); }
int SettingKeyCount() { return static_cast<int>(kSettingKeys.size()); }

}  // namespace lfxhost
