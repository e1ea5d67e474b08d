// The effect host's IMMNotificationClient. Runs on the platform's notification thread, which
// can call in as soon as Initialize has registered the client, while components are still being
// created.
#include "lfx/lfx_apo.h"

HRESULT CLfxApo::OnDeviceStateChanged(LPCWSTR, DWORD) { return S_OK; }
HRESULT CLfxApo::OnDeviceAdded(LPCWSTR) { return S_OK; }
HRESULT CLfxApo::OnDeviceRemoved(LPCWSTR) { return S_OK; }
HRESULT CLfxApo::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) { return S_OK; }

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
