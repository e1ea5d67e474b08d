// The module's own file: its full path and the resources stored in it, read at registration.
#pragma once

#include <string>

#include "platform/platform.h"
#include "server/wide_string.h"

// HRESULT_FROM_WIN32 of the thread's last error; E_FAIL when a failing call left none, so that a
// failure is never reported as success.
HRESULT LastErrorResult();

// The full path of the module file as the platform's module-file-name query gives it. A failing
// query gives the last error; a path of MAX_PATH (260) characters or more is refused with
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).
HRESULT GetModulePath(WString* path);

// The bytes of resource `type`/`id` of the module file at `modulePath`, opened as a data file.
// A missing resource or a failing file or resource call gives the last error.
HRESULT ReadModuleResource(const WString& modulePath, LPCWSTR type, WORD id, std::string* bytes);
