/*
 * Defines the constant registration record whose address each CLfxApo hands to its CBaseApo base
 * at construction.
 */
#include "lfx/lfx_apo_registration.h"

#include "lfx/module_identity.h"

const CRegApoProperties LfxApoRegistration(
    CLSID_ZAVOLFX, WIDE("ZAVO LFX APO"), WIDE("Copyright (c) ZAVO"), 1, 0, IID_IZAVOLFX,
    static_cast<APO_FLAG>(APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH), 1, 1, 1, 1,
    0xFFFFFFFFu);
