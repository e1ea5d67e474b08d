// Creation of ZAVOLFX objects, standalone or aggregated: the instance creator of the class entry.
#pragma once

#include "platform/platform.h"

HRESULT CreateLfxApoInstance(IUnknown* outer, REFIID riid, void** ppv);
