// The APO registration record: the class that fills one, and the registry writer that publishes
// a record below HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects and takes it out again.
// Each APO module builds its own record from these (the effect host's is lfx/lfx_apo_registration.h).
#pragma once

#include "platform/platform.h"

// An APO_REG_PROPERTIES with one interface identifier. Texts longer than 255 characters are cut
// and always terminated; a null text is taken as empty.
struct CRegApoProperties : APO_REG_PROPERTIES {
    CRegApoProperties(REFCLSID clsid, LPCWSTR friendlyName, LPCWSTR copyrightInfo, UINT32 majorVersion,
                      UINT32 minorVersion, REFIID interfaceId, APO_FLAG flags, UINT32 minInputConnections,
                      UINT32 maxInputConnections, UINT32 minOutputConnections,
                      UINT32 maxOutputConnections, UINT32 maxInstances);
};
static_assert(sizeof(CRegApoProperties) == sizeof(APO_REG_PROPERTIES));

// Writes `record` as the key of its class id below the parent key, replacing any earlier
// registration of that class. Registry failures come back as HRESULT_FROM_WIN32 of their error.
HRESULT RegisterApo(const APO_REG_PROPERTIES* record);

// Deletes the key of `clsid` below the parent key; 0x80070002 when it is not there.
HRESULT UnregisterApo(REFCLSID clsid);
