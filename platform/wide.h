// UTF-16 string literals on both builds: WCHAR is wchar_t on Windows and char16_t on Linux.
#pragma once

#ifdef _WIN32
#define WIDE(s) L##s
#else
#define WIDE(s) u##s
#endif

#include <cstddef>

// Length of a zero-terminated UTF-16 string.
inline std::size_t WideLength(const WCHAR* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}
