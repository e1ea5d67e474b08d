// Basic Windows types for the Linux build: same names, sizes and layouts as on Windows (LP64 aside:
// LONG and ULONG stay 32-bit as they are on 64-bit Windows).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using INT32 = std::int32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using FLOAT32 = float;
using FLOAT64 = double;
using HRESULT = std::int32_t;
using LSTATUS = std::int32_t;
using LCID = std::uint32_t;
using HNSTIME = std::int64_t;
using REGSAM = std::uint32_t;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using HMODULE = void*;
using HINSTANCE = void*;

#ifndef TRUE
// BOOL is a 32-bit integer in which any nonzero value means true, so test against zero instead of
// comparing with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define STDMETHODCALLTYPE
#define WINAPI
// C linkage keeps the function names unmangled, so they can be looked up by plain name; it also
// rules out overloads.
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
// IID and CLSID are aliases of GUID, so the compiler does not notice when the wrong kind of id is
// passed.
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
// Serves IID and CLSID as well. No ordering is defined here, so a std::map keyed by GUID needs its
// own comparator.
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes; the build stops if padding or a changed field
// alters that.
static_assert(sizeof(GUID) == 16);
