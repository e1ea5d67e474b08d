// The module's type library: resource TYPELIB 1 of the module file, or a ".tlb" file beside the
// module when the module's own copy cannot be loaded.
#pragma once

#include "platform/platform.h"
#include "server/wide_string.h"

// The ".tlb" path tried when the module file itself cannot be loaded: the extension (from the
// last "." after the last "\") replaced, or ".tlb" appended when there is none.
WString TypeLibraryFallbackPath(const WString& modulePath);

// Loads the library from the module file, else from the fall-back path; `loadedPath` is the path
// that succeeded. The second failure is returned.
HRESULT LoadModuleTypeLibrary(ITypeLib** library, WString* loadedPath);

// RegisterTypeLib with the path the library was loaded from and no help directory.
HRESULT RegisterModuleTypeLibrary();

// UnRegisterTypeLib with the loaded library's id, version, locale and target system.
HRESULT UnregisterModuleTypeLibrary();
