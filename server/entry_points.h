// The module's exported entry points, and the class-object lookup behind DllGetClassObject over a
// given module state.
#pragma once

#include "platform/platform.h"
#include "server/server_module.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

HRESULT GetClassObject(CServerModule& module, REFCLSID clsid, REFIID riid, void** ppv);
