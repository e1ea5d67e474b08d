// The endpoint property keys the effect host reads, all from the system-effects property store,
// and the post-mix effect class id that one of them is compared with. The platform's own key,
// PKEY_AudioEndpoint_Disable_SysFx, comes with the platform headers.
#pragma once

#include "platform/platform.h"

extern "C" const PROPERTYKEY PKEY_FX_PostMixEffectClsid;
extern "C" const PROPERTYKEY PKEY_Lfx_MultiOutEnable;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutEnable;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutSelect;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutParam2;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutParam3;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutParam4;
extern "C" const PROPERTYKEY PKEY_Lfx_StereoOutParam5;
extern "C" const PROPERTYKEY PKEY_Lfx_Component3Enable;
extern "C" const PROPERTYKEY PKEY_Lfx_Component3Param1;
extern "C" const CLSID CLSID_KnownPostMixEffect;

inline bool IsSameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}
