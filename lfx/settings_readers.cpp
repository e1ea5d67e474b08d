// Settings readers. They run on the configuration thread (Initialize) and on the platform's
// notification thread, never on the real-time thread.
#include "lfx/lfx_apo.h"
#include "lfx/setting_table.h"

// Stores with an atomic exchange: the real-time thread reads the words with plain loads.
// The class id string has its own reader, ReadPostMixEffect.
void CLfxApo::ReadSetting(SettingId setting) {
    const SettingRow* row = SettingRowOf(setting);
    if (row == nullptr || row->type != VT_UI4 || systemEffectsProperties == nullptr) return;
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

// It reads a string into a flag, needs both stores, and is run only by Initialize, before any
// component exists, so the flag is fixed for the object's life.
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
