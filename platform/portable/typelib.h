// OLE automation type libraries for the Linux build: loading a library file, and registering and
// unregistering it. There are no library files natively, so tests say which paths hold a library
// and with which attributes. Registration writes the library's version key below
// HKEY_CLASSES_ROOT\TypeLib in the in-memory registry, as the Windows call does, so registry
// checks see it come and go. Tests can make the next registration or unregistration fail.
#pragma once

#include <string>

#include "com.h"
#include "hresult.h"
#include "win_types.h"

#define TYPE_E_REGISTRYACCESS MakeHresult(0x8002801Cu)

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

// Only the two operations the module calls; the stand-in's libraries answer nothing else.
struct ITypeLib : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attributes) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attributes) = 0;
};

// Fails with TYPE_E_CANTLOADLIBRARY for a path that holds no library.
HRESULT LoadTypeLib(LPCWSTR file, ITypeLib** library);
HRESULT RegisterTypeLib(ITypeLib* library, WCHAR* fullPath, WCHAR* helpDir);
// Fails with TYPE_E_REGISTRYACCESS when the version is not registered.
HRESULT UnRegisterTypeLib(REFGUID libraryId, WORD majorVersion, WORD minorVersion, LCID lcid,
                          SYSKIND syskind);

namespace portable::typelib {

// Forgets every library file and every planned failure.
void Reset();
// From now on LoadTypeLib succeeds for `path` and answers `attributes`.
void AddLibraryFile(const std::u16string& path, const TLIBATTR& attributes);
// The next RegisterTypeLib or UnRegisterTypeLib fails with `result`.
void FailNextRegistration(HRESULT result);
void FailNextUnregistration(HRESULT result);

}  // namespace portable::typelib
