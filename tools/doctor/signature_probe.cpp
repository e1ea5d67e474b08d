/*
 * Asks Windows whether a module file's signature is trusted and returns the answer as a number.
 */
#ifdef _WIN32

#include "tools/doctor/signature_probe.h"

#include "platform/platform.h"
// After windows.h: these need its types.
#include <softpub.h>
#include <wintrust.h>

namespace lfxhost::doctor {

std::int32_t VerifySignature(const std::string& file) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, nullptr, 0);
    // The size counts the terminator; a failed conversion still leaves one zero character, an
    // empty path.
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, wide.data(), size);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = wide.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;  // never fetch a certificate from the network
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG answer = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verify call leaves state behind in `data`, so a second call with the same structure must
    // release it; `answer` is kept from the first.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return static_cast<std::int32_t>(answer);
}

}  // namespace lfxhost::doctor

#endif
