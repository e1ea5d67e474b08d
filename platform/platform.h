// The one door to the platform. Everything the module needs from Windows comes in here: the
// mingw-w64 headers on Windows, portable stand-ins with the same names on Linux, and our own
// declarations of the APO contract on both.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <objbase.h>
#include <mmdeviceapi.h>
#include <propsys.h>
#include <propvarutil.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>
#include <audioapotypes.h>
#include <oleauto.h>
#else
#include "portable/win_types.h"
#include "portable/hresult.h"
#include "portable/com.h"
#include "portable/critical_section.h"
#include "portable/propsys.h"
#include "portable/mmdevice.h"
#include "portable/mmreg.h"
#include "portable/registry.h"
#include "portable/module.h"
#include "portable/locale.h"
#include "portable/typelib.h"
#endif

#define ZAVO_PLATFORM_INTERNAL
#include "apo.h"
#undef ZAVO_PLATFORM_INTERNAL

#include "wide.h"
