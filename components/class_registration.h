// Registry entries of the six component classes, written by the components' module when it is
// registered:
//   HKEY_CLASSES_ROOT\CLSID\{id}                  default value: a short name
//   HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32   default value: the module path,
//                                                 "ThreadingModel" = "Both"
#pragma once

#include "platform/platform.h"

namespace refcomp {

// Writes the entries of all six classes with `modulePath` as the server. On a failure the
// entries are removed again and the first error is returned as HRESULT_FROM_WIN32.
HRESULT RegisterComponentClasses(LPCWSTR modulePath);

// Removes the entries of all six classes. Entries that are already gone count as removed; the
// first other error is returned after every class has been tried.
HRESULT UnregisterComponentClasses();

}  // namespace refcomp
