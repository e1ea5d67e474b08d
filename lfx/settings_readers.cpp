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
    const bool has4 = HasProcessor(4);
    const bool has5 = HasProcessor(5);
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

// One row of the routing table: the key, which components make it relevant, and its reader.
struct Route {
    const PROPERTYKEY* key;
    std::uint32_t anyOfComponents;  // bit n-1 for component n; 0: no condition
    void (CLfxApo::*reader)();
};

}  // namespace

// Every notification requests a fade, whatever the key and endpoint: the chain then refreshes all
// component settings while the output is silent.
HRESULT CLfxApo::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) {
    if (systemEffectsProperties == nullptr) return S_OK;
    fadeRequested.exchange(1);
    static const Route kRoutes[] = {
        {&PKEY_AudioEndpoint_Disable_SysFx, 0, &CLfxApo::ReadSysFxDisabled},
        {&PKEY_Lfx_MultiOutEnable, ComponentBit(1), &CLfxApo::ReadMultiOutEnable},
        {&PKEY_Lfx_Component3Enable, ComponentBit(3), &CLfxApo::ReadComponent3Enable},
        {&PKEY_Lfx_Component3Param1, ComponentBit(3), &CLfxApo::ReadComponent3Param1},
        {&PKEY_Lfx_StereoOutEnable, ComponentBit(4) | ComponentBit(5), &CLfxApo::ReadStereoOutEnable},
        {&PKEY_Lfx_StereoOutSelect, ComponentBit(4) | ComponentBit(5), &CLfxApo::ReadStereoOutSelect},
        {&PKEY_Lfx_StereoOutParam4, ComponentBit(4) | ComponentBit(5), &CLfxApo::ReadStereoOutParam4},
        {&PKEY_Lfx_StereoOutParam5, ComponentBit(4) | ComponentBit(5), &CLfxApo::ReadStereoOutParam5},
        {&PKEY_Lfx_StereoOutParam2, ComponentBit(4), &CLfxApo::ReadStereoOutParam2},
        {&PKEY_Lfx_StereoOutParam3, ComponentBit(4), &CLfxApo::ReadStereoOutParam3},
    };
    for (const Route& route : kRoutes) {
        if (!IsSameKey(key, *route.key)) continue;
        bool relevant = route.anyOfComponents == 0;
        for (int n = 1; n <= kComponentCount && !relevant; ++n)
            relevant = (route.anyOfComponents & ComponentBit(n)) != 0 && HasControl(n);
        if (relevant) (this->*route.reader)();
        break;
    }
    return S_OK;
}
