// Settings readers and endpoint notifications. These run on the configuration thread (Initialize)
// and on the platform's notification thread, never on the real-time thread.
#include "lfx/lfx_apo.h"

extern "C" {
const PROPERTYKEY PKEY_FX_PostMixEffectClsid = {
    {0xD04E05A6, 0x594B, 0x4FB6, {0xA8, 0x0D, 0x01, 0xAF, 0x5E, 0xED, 0x7D, 0x1D}}, 2};
const PROPERTYKEY PKEY_Lfx_MultiOutEnable = {
    {0xD60C4797, 0xE405, 0x487C, {0x8C, 0x7B, 0xF8, 0x93, 0xB1, 0xA4, 0x95, 0xD5}}, 0};
const PROPERTYKEY PKEY_Lfx_StereoOutEnable = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 0};
const PROPERTYKEY PKEY_Lfx_StereoOutSelect = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 1};
const PROPERTYKEY PKEY_Lfx_StereoOutParam2 = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 2};
const PROPERTYKEY PKEY_Lfx_StereoOutParam3 = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 3};
const PROPERTYKEY PKEY_Lfx_StereoOutParam4 = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 4};
const PROPERTYKEY PKEY_Lfx_StereoOutParam5 = {
    {0x6B846AAD, 0xE4BB, 0x4A09, {0x8C, 0xDD, 0x35, 0x52, 0x82, 0x13, 0x97, 0xA6}}, 5};
const PROPERTYKEY PKEY_Lfx_Component3Enable = {
    {0xC68ABDF3, 0xA3D6, 0x4444, {0xB5, 0x8D, 0x8E, 0x59, 0x94, 0x22, 0xFC, 0x9A}}, 0};
const PROPERTYKEY PKEY_Lfx_Component3Param1 = {
    {0xC68ABDF3, 0xA3D6, 0x4444, {0xB5, 0x8D, 0x8E, 0x59, 0x94, 0x22, 0xFC, 0x9A}}, 1};
const CLSID CLSID_KnownPostMixEffect = {
    0xC79BA6D1, 0xF7B8, 0x4B87, {0xA4, 0x05, 0xED, 0x9D, 0xE2, 0x9A, 0x8B, 0x6D}};
}

namespace {

// What a VT_UI4 reader does when the key is absent, of another type, or the read failed.
enum class Fallback { StoreZero, KeepValue };

// Reads a VT_UI4 setting from `store` into `target`.
void ReadUInt32(IPropertyStore* store, const PROPERTYKEY& key, std::atomic<std::uint32_t>* target,
                Fallback fallback) {
    if (store == nullptr) return;
    PROPVARIANT value;
    PropVariantInit(&value);
    const HRESULT hr = store->GetValue(key, &value);
    if (SUCCEEDED(hr) && value.vt == VT_UI4)
        target->exchange(value.ulVal);
    else if (fallback == Fallback::StoreZero)
        target->exchange(0);
    PropVariantClear(&value);
}

}  // namespace

void CLfxApo::ReadSysFxDisabled() {
    ReadUInt32(systemEffectsProperties, PKEY_AudioEndpoint_Disable_SysFx, &settings.sysFxDisabled.pending,
               Fallback::StoreZero);
}

void CLfxApo::ReadMultiOutEnable() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_MultiOutEnable, &settings.multiOutEnable.pending,
               Fallback::StoreZero);
}

void CLfxApo::ReadStereoOutEnable() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutEnable, &settings.stereoOutEnable.pending,
               Fallback::StoreZero);
}

// With only one of the two alternatives installed, the stage selects it whatever the store says.
void CLfxApo::ReadStereoOutSelect() {
    if (systemEffectsProperties == nullptr) return;
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutSelect, &settings.stereoOutSelect.pending,
               Fallback::StoreZero);
    const bool has4 = HasProcessor(ComponentNumber(ChainStage::HeadphoneDownmix));
    const bool has5 = HasProcessor(ComponentNumber(ChainStage::SpeakerDownmix));
    if (has5 && !has4) settings.stereoOutSelect.pending.exchange(1);
    if (has4 && !has5) settings.stereoOutSelect.pending.exchange(0);
}

void CLfxApo::ReadStereoOutParam2() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutParam2, &settings.stereoOutParam2, Fallback::KeepValue);
}

void CLfxApo::ReadStereoOutParam3() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutParam3, &settings.stereoOutParam3, Fallback::KeepValue);
}

void CLfxApo::ReadStereoOutParam4() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutParam4, &settings.stereoOutParam4, Fallback::KeepValue);
}

void CLfxApo::ReadStereoOutParam5() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_StereoOutParam5, &settings.stereoOutParam5, Fallback::StoreZero);
}

void CLfxApo::ReadComponent3Enable() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_Component3Enable, &settings.component3Enable.pending,
               Fallback::StoreZero);
}

void CLfxApo::ReadComponent3Param1() {
    ReadUInt32(systemEffectsProperties, PKEY_Lfx_Component3Param1, &settings.component3Param1,
               Fallback::KeepValue);
}

// Run only by Initialize, before any component exists, so the flag is fixed for the object's life.
void CLfxApo::ReadPostMixEffect() {
    if (systemEffectsProperties == nullptr || endpointProperties == nullptr) return;
    PROPVARIANT value;
    PropVariantInit(&value);
    const HRESULT hr = systemEffectsProperties->GetValue(PKEY_FX_PostMixEffectClsid, &value);
    bool suppressed = false;
    if (SUCCEEDED(hr) && value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
        CLSID clsid;
        suppressed = SUCCEEDED(CLSIDFromString(value.pwszVal, &clsid)) &&
                     IsEqualGUID(clsid, CLSID_KnownPostMixEffect);
    }
    settings.component6Suppressed = suppressed;
    PropVariantClear(&value);
}

HRESULT CLfxApo::OnDeviceStateChanged(LPCWSTR, DWORD) { return S_OK; }
HRESULT CLfxApo::OnDeviceAdded(LPCWSTR) { return S_OK; }
HRESULT CLfxApo::OnDeviceRemoved(LPCWSTR) { return S_OK; }
HRESULT CLfxApo::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) { return S_OK; }

namespace {

// The key of each setting.
struct SettingKey {
    SettingId setting;
    const PROPERTYKEY* key;
};

const SettingKey kSettingKeys[] = {
    {SettingId::SysFxDisabled, &PKEY_AudioEndpoint_Disable_SysFx},
    {SettingId::MultiOutEnable, &PKEY_Lfx_MultiOutEnable},
    {SettingId::StereoOutEnable, &PKEY_Lfx_StereoOutEnable},
    {SettingId::StereoOutSelect, &PKEY_Lfx_StereoOutSelect},
    {SettingId::StereoOutParam2, &PKEY_Lfx_StereoOutParam2},
    {SettingId::StereoOutParam3, &PKEY_Lfx_StereoOutParam3},
    {SettingId::StereoOutParam4, &PKEY_Lfx_StereoOutParam4},
    {SettingId::StereoOutParam5, &PKEY_Lfx_StereoOutParam5},
    {SettingId::Component3Enable, &PKEY_Lfx_Component3Enable},
    {SettingId::Component3Param1, &PKEY_Lfx_Component3Param1},
};

SettingId SettingOfKey(const PROPERTYKEY& key) {
    for (const SettingKey& row : kSettingKeys)
        if (IsSameKey(key, *row.key)) return row.setting;
    return SettingId::None;
}

}  // namespace

void CLfxApo::ReadSetting(SettingId setting) {
    // By SettingId.
    static void (CLfxApo::*const kReaders[])() = {
        nullptr,
        &CLfxApo::ReadSysFxDisabled,
        &CLfxApo::ReadMultiOutEnable,
        &CLfxApo::ReadStereoOutEnable,
        &CLfxApo::ReadStereoOutSelect,
        &CLfxApo::ReadStereoOutParam2,
        &CLfxApo::ReadStereoOutParam3,
        &CLfxApo::ReadStereoOutParam4,
        &CLfxApo::ReadStereoOutParam5,
        &CLfxApo::ReadComponent3Enable,
        &CLfxApo::ReadComponent3Param1,
    };
    if (setting != SettingId::None) (this->*kReaders[static_cast<int>(setting)])();
}

// Every notification requests a fade, whatever the key and endpoint: the chain then refreshes all
// component settings while the output is silent. A key's reader runs when a present stage listens
// to it; sysFxDisabled concerns the whole chain and is always read.
HRESULT CLfxApo::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) {
    if (systemEffectsProperties == nullptr) return S_OK;
    fadeRequested.exchange(1);
    const SettingId setting = SettingOfKey(key);
    bool relevant = setting == SettingId::SysFxDisabled;
    for (const ChainStageRow& stage : kChainStages)
        relevant = relevant ||
                   (NamesSetting(stage.notificationKeys, setting) && HasControl(ComponentNumber(stage.stage)));
    if (relevant) ReadSetting(setting);
    return S_OK;
}
