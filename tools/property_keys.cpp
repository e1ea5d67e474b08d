#include "tools/property_keys.h"

#include <iterator>

namespace lfxhost {
namespace {

constexpr GUID kSysFxKeys = {0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}};
constexpr GUID kPostMixKeys = {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}};
constexpr GUID kMultiOutKeys = {0xD60C4797, 0xE405, 0x487C, {0x8C, 0x7B, 0xF8, 0x93, 0xB1, 0xA4, 0x95, 0xD5}};
constexpr GUID kStereoOutKeys = {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}};
constexpr GUID kComponent3Keys = {0xC68ABDF3, 0xA3D6, 0x4444, {0xB5, 0x8D, 0x8E, 0x59, 0x94, 0x22, 0xFC, 0x9A}};

const SettingKey kSettingKeys[] = {
    {"PKEY_AudioEndpoint_Disable_SysFx", {kSysFxKeys, 5}, VT_UI4},
    {"PKEY_FX_PostMixEffectClsid", {kPostMixKeys, 2}, VT_LPWSTR},
    {"PKEY_Lfx_MultiOutEnable", {kMultiOutKeys, 0}, VT_UI4},
    {"PKEY_Lfx_StereoOutEnable", {kStereoOutKeys, 0}, VT_UI4},
    {"PKEY_Lfx_StereoOutSelect", {kStereoOutKeys, 1}, VT_UI4},
    {"PKEY_Lfx_StereoOutParam2", {kStereoOutKeys, 2}, VT_UI4},
    {"PKEY_Lfx_StereoOutParam3", {kStereoOutKeys, 3}, VT_UI4},
    {"PKEY_Lfx_StereoOutParam4", {kStereoOutKeys, 4}, VT_UI4},
    {"PKEY_Lfx_StereoOutParam5", {kStereoOutKeys, 5}, VT_UI4},
    {"PKEY_Lfx_Component3Enable", {kComponent3Keys, 0}, VT_UI4},
    {"PKEY_Lfx_Component3Param1", {kComponent3Keys, 1}, VT_UI4},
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
