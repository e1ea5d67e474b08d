// The calling thread's locale and the conversion of 8-bit text with its code page, for the Linux
// build. Each thread starts with US English (0x0409). The stand-in code page is Latin-1: every
// byte becomes the character of the same value.
#pragma once

#include "win_types.h"

#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define CP_ACP 0
#define CP_THREAD_ACP 3

LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

// As on Windows: with `wideSize` 0 the characters needed are returned; otherwise the characters
// written, or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit. A length of -1 converts up to
// and including the terminating zero.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, LPWSTR wide,
                        int wideSize);
