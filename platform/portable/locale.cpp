/*
 * Keeps a locale per thread and widens text byte by byte, so the count needed equals the count of
 * input bytes; the locale does not affect the conversion.
 */
#include <cstring>

#include "../platform.h"

namespace {
thread_local LCID threadLocale = 0x0409;
}

LCID GetThreadLocale() { return threadLocale; }

BOOL SetThreadLocale(LCID locale) {
    threadLocale = locale;
    return TRUE;
}

int MultiByteToWideChar(UINT, DWORD, const char* text, int length, LPWSTR wide, int wideSize) {
    if (text == nullptr || length < -1 || wideSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator counts too: "ab" needs 3.
    const int count = length == -1 ? static_cast<int>(std::strlen(text)) + 1 : length;
    if (wideSize == 0) return count;
    if (wide == nullptr || wideSize < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Without the unsigned step a signed char 0xE9 would widen to 0xFFE9.
    for (int i = 0; i < count; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return count;
}
