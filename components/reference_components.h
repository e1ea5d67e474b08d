// The six reference effect components, for the host tool and tests to host without registry
// entries, and the class registration that the components' own module performs.
#pragma once

#include "platform/platform.h"

// Creates the reference component for one of the six component class ids (CLSID_Component1 to
// CLSID_Component6) and hands out `riid`: IUnknown, ComponentProcessor or the component's own
// control interface. Other class ids give CLASS_E_CLASSNOTAVAILABLE; *ppv is null on failure.
HRESULT CreateReferenceComponent(REFCLSID clsid, REFIID riid, void** ppv);

// Registers the six class objects in the process's class table with
// CoRegisterClassObject(CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE), so CoCreateInstance finds
// them. cookies[n - 1] receives the cookie of component n. On a failure every class object
// registered so far is revoked again, all six cookies are 0 and the error is returned.
HRESULT RegisterReferenceComponents(DWORD cookies[6]);

// Revokes the class objects registered by RegisterReferenceComponents; zero cookies are skipped.
void RevokeReferenceComponents(const DWORD cookies[6]);
