#include "tools/property_keys.h"

#include <iterator>

#include "lfx/property_keys.h"

namespace lfxhost {
namespace {

// The keys come from their one definition: the platform's for the SysFx switch, the effect host's
// for the others. The table holds copies; those definitions are constant-initialised, so the copies
// are made before any code can read them.
const SettingKey kSettingKeys[] = {
    {"PKEY_AudioEndpoint_Disable_SysFx", PKEY_AudioEndpoint_Disable_SysFx, VT_UI4},
    {"PKEY_FX_PostMixEffectClsid", PKEY_FX_PostMixEffectClsid, VT_LPWSTR},
    {"PKEY_Lfx_MultiOutEnable", PKEY_Lfx_MultiOutEnable, VT_UI4},
    {"PKEY_Lfx_StereoOutEnable", PKEY_Lfx_StereoOutEnable, VT_UI4},
    {"PKEY_Lfx_StereoOutSelect", PKEY_Lfx_StereoOutSelect, VT_UI4},
    {"PKEY_Lfx_StereoOutParam2", PKEY_Lfx_StereoOutParam2, VT_UI4},
    {"PKEY_Lfx_StereoOutParam3", PKEY_Lfx_StereoOutParam3, VT_UI4},
    {"PKEY_Lfx_StereoOutParam4", PKEY_Lfx_StereoOutParam4, VT_UI4},
    {"PKEY_Lfx_StereoOutParam5", PKEY_Lfx_StereoOutParam5, VT_UI4},
    {"PKEY_Lfx_Component3Enable", PKEY_Lfx_Component3Enable, VT_UI4},
    {"PKEY_Lfx_Component3Param1", PKEY_Lfx_Component3Param1, VT_UI4},
};

}  // namespace

const SettingKey* FindSettingKey(std::string_view name) {
    for (const SettingKey& key : kSettingKeys) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

const SettingKey* SettingKeys() { return kSettingKeys; }
int SettingKeyCount() { return static_cast<int>(std::size(kSettingKeys)); }

}  // namespace lfxhost
