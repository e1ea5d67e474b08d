// The module file for the Linux build: its path, the thread's last error, and the resources that
// on Windows are read from the module file. There is no module file to open natively, so tests
// give the path and the resources the code should find.
#pragma once

#include <string>

#include "hresult.h"
#include "win_types.h"

#define MAX_PATH 260

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define ERROR_INVALID_DATA 13L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

DWORD GetLastError();
void SetLastError(DWORD error);

// Copies the module's path (given by SetModuleFileName) into `name`. Like the Windows call it
// returns the characters copied without the terminator; a path that does not fit is cut to
// size - 1 characters and terminated, and the result is `size` with ERROR_INSUFFICIENT_BUFFER.
// With no path set it fails: 0 and ERROR_MOD_NOT_FOUND. The module handle is not used.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size);

namespace portable {

// The path the module-file-name query answers; an empty path makes it fail.
void SetModuleFileName(const std::u16string& path);

// Resources of the module file, by type name and numeric id.
void SetModuleResource(const std::u16string& type, int id, const std::string& bytes);
void ClearModuleResources();
// Copies a resource's bytes. A missing resource gives false with the last error the Windows calls
// set: ERROR_RESOURCE_DATA_NOT_FOUND when the module has no resources at all, otherwise
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
bool LoadModuleResource(LPCWSTR type, int id, std::string* bytes);

}  // namespace portable
