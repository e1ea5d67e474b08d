// The check module's entry points under its own names (exported from the DLL as
// DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer).
#pragma once

#include "platform/platform.h"

extern "C" HRESULT CheckModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
extern "C" HRESULT CheckModuleCanUnloadNow();
extern "C" HRESULT CheckModuleRegisterServer();
extern "C" HRESULT CheckModuleUnregisterServer();
