// Settings readers. They run on the configuration thread (Initialize) and on the platform's
// notification thread, never on the real-time thread.
#include "lfx/lfx_apo.h"

namespace {

// What a reader stores when the key is absent, of another type, or the read failed.
enum class Fallback { StoreZero, KeepValue };

// What a reader does after storing the value it read.
enum class ReadRule {
    AsStored,
    // With only one of the two downmixes installed, the stage selects it whatever the store says.
    InstalledDownmixWins,
};

// The word a reader stores into: the pending half of a latched setting, or a direct value.
struct Target {
    LatchedValue EffectSettings::*latched;
    std::atomic<std::uint32_t> EffectSettings::*direct;

    std::atomic<std::uint32_t>* In(EffectSettings& settings) const {
        return latched != nullptr ? &(settings.*latched).pending : &(settings.*direct);
    }
};

constexpr Target Pending(LatchedValue EffectSettings::*latched) { return {latched, nullptr}; }
constexpr Target Direct(std::atomic<std::uint32_t> EffectSettings::*direct) { return {nullptr, direct}; }

struct SettingReader {
    SettingId setting;
    const PROPERTYKEY* key;
    Target target;
    Fallback fallback;
    ReadRule rule;
};

// Every setting is a VT_UI4 in the system-effects store. When a key is deleted, the parameters
// that keep their value keep the last one read; parameter 5 reads as 0 instead.
const SettingReader kSettingReaders[] = {
    {SettingId::SysFxDisabled, &PKEY_AudioEndpoint_Disable_SysFx,
     Pending(&EffectSettings::sysFxDisabled), Fallback::StoreZero, ReadRule::AsStored},
    {SettingId::MultiOutEnable, &PKEY_Lfx_MultiOutEnable,
     Pending(&EffectSettings::multiOutEnable), Fallback::StoreZero, ReadRule::AsStored},
    {SettingId::StereoOutEnable, &PKEY_Lfx_StereoOutEnable,
     Pending(&EffectSettings::stereoOutEnable), Fallback::StoreZero, ReadRule::AsStored},
    {SettingId::StereoOutSelect, &PKEY_Lfx_StereoOutSelect,
     Pending(&EffectSettings::stereoOutSelect), Fallback::StoreZero, ReadRule::InstalledDownmixWins},
    {SettingId::StereoOutParam2, &PKEY_Lfx_StereoOutParam2,
     Direct(&EffectSettings::stereoOutParam2), Fallback::KeepValue, ReadRule::AsStored},
    {SettingId::StereoOutParam3, &PKEY_Lfx_StereoOutParam3,
     Direct(&EffectSettings::stereoOutParam3), Fallback::KeepValue, ReadRule::AsStored},
    {SettingId::StereoOutParam4, &PKEY_Lfx_StereoOutParam4,
     Direct(&EffectSettings::stereoOutParam4), Fallback::KeepValue, ReadRule::AsStored},
    {SettingId::StereoOutParam5, &PKEY_Lfx_StereoOutParam5,
     Direct(&EffectSettings::stereoOutParam5), Fallback::StoreZero, ReadRule::AsStored},
    {SettingId::Component3Enable, &PKEY_Lfx_Component3Enable,
     Pending(&EffectSettings::component3Enable), Fallback::StoreZero, ReadRule::AsStored},
    {SettingId::Component3Param1, &PKEY_Lfx_Component3Param1,
     Direct(&EffectSettings::component3Param1), Fallback::KeepValue, ReadRule::AsStored},
};

const SettingReader* ReaderOf(SettingId setting) {
    for (const SettingReader& row : kSettingReaders)
        if (row.setting == setting) return &row;
    return nullptr;
}

}  // namespace

SettingId SettingOfKey(const PROPERTYKEY& key) {
    for (const SettingReader& row : kSettingReaders)
        if (IsSameKey(key, *row.key)) return row.setting;
    return SettingId::None;
}

// Stores with an atomic exchange: the real-time thread reads the words with plain loads.
void CLfxApo::ReadSetting(SettingId setting) {
    const SettingReader* row = ReaderOf(setting);
    if (row == nullptr || systemEffectsProperties == nullptr) return;
    std::atomic<std::uint32_t>* target = row->target.In(settings);
    PROPVARIANT value;
    PropVariantInit(&value);
    const HRESULT hr = systemEffectsProperties->GetValue(*row->key, &value);
    if (SUCCEEDED(hr) && value.vt == VT_UI4)
        target->exchange(value.ulVal);
    else if (row->fallback == Fallback::StoreZero)
        target->exchange(0);
    PropVariantClear(&value);
    if (row->rule == ReadRule::InstalledDownmixWins) {
        // Kept as two stores: a latch in between can take the value read before the rule.
        const bool has4 = HasProcessor(ComponentNumber(ChainStage::HeadphoneDownmix));
        const bool has5 = HasProcessor(ComponentNumber(ChainStage::SpeakerDownmix));
        if (has5 && !has4) target->exchange(1);
        if (has4 && !has5) target->exchange(0);
    }
}

// Not a row of the table: it reads a string into a flag, needs both stores, and is run only by
// Initialize, before any component exists, so the flag is fixed for the object's life.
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
