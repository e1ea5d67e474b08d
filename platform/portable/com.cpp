// Process-local class table and the COM helpers of the Linux build.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "../platform.h"

namespace {

// An entry owns one reference on `classObject`, taken in CoRegisterClassObject and given back in
// CoRevokeClassObject. The struct has no destructor for it, so erasing an entry elsewhere would
// leak the object.
struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* classObject;
};

// Built on first use, so a class can be registered from another file's static initialiser.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Registration>& Table() {
    static std::vector<Registration> table;
    return table;
}

// Guarded by TableLock. Counting starts at 1, so a zeroed cookie matches no entry until the
// counter wraps.
DWORD nextCookie = 1;

// The AddRef happens under the lock; otherwise a revoke on another thread could drop the last
// reference before the caller holds its own. The caller releases the result. With duplicate
// registrations the oldest one wins.
IUnknown* FindClassObject(REFCLSID clsid) {
    std::lock_guard<std::mutex> guard(TableLock());
    for (const Registration& r : Table()) {
        if (IsEqualGUID(r.clsid, clsid)) {
            r.classObject->AddRef();
            return r.classObject;
        }
    }
    return nullptr;
}

int HexValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[*pos]; false on a non-digit.
bool ReadHex(LPCWSTR text, int* pos, int digits, std::uint32_t* value) {
    // Builds the number in a local, so `*value` is untouched on failure; "1A" gives 1, then 1 * 16
    // + 10 = 26.
    std::uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = HexValue(text[*pos]);
        // The terminating zero is no hex digit either, so a short string stops here instead of
        // being read past its end.
        if (h < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(h);
        ++*pos;
    }
    *value = v;
    return true;
}

}  // namespace

HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

// Context and flags are ignored, so even a REGCLS_SINGLEUSE class stays registered until its
// cookie is revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
    if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
    classObject->AddRef();
    std::lock_guard<std::mutex> guard(TableLock());
    *cookie = nextCookie++;
    Table().push_back({*cookie, clsid, classObject});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* released = nullptr;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        auto& table = Table();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->cookie == cookie) {
                released = it->classObject;
                table.erase(it);
                break;
            }
        }
    }
    if (released == nullptr) return E_INVALIDARG;
    // Released after the lock is dropped: the last Release may run a destructor that calls back
    // into this table, and std::mutex is not recursive.
    released->Release();
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    IUnknown* classObject = FindClassObject(clsid);
    if (classObject == nullptr) return REGDB_E_CLASSNOTREG;
    IClassFactory* factory = nullptr;
    HRESULT hr = classObject->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
    // The table's lock is not held here, so a factory may itself create or register classes.
    classObject->Release();
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

// malloc(0) may return null, which a caller would take for exhausted memory, so an empty request
// gets one byte.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }
void CoTaskMemFree(void* p) { std::free(p); }

int StringFromGUID2(REFGUID guid, LPWSTR out, int max) {
    // 32 digits, 4 hyphens, 2 braces and the terminator make 39.
    if (out == nullptr || max < 39) return 0;
    static const char digits[] = "0123456789ABCDEF";
    int pos = 0;
    // Writes the highest digit first: 0x1F with count 2 shifts by 4 for '1', then by 0 for 'F'.
    auto put = [&](std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) out[pos++] = static_cast<WCHAR>(digits[(value >> (4 * i)) & 0xF]);
    };
    out[pos++] = u'{';
    put(guid.Data1, 8);
    out[pos++] = u'-';
    put(guid.Data2, 4);
    out[pos++] = u'-';
    put(guid.Data3, 4);
    out[pos++] = u'-';
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    out[pos++] = u'-';
    for (int i = 2; i < 8; ++i) put(guid.Data4[i], 2);
    out[pos++] = u'}';
    out[pos++] = 0;
    return pos;
}

HRESULT CLSIDFromString(LPCWSTR text, CLSID* clsid) {
    if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
    int pos = 0;
    std::uint32_t v = 0;
    CLSID result{};
    // Once `ok` is false the && chains read no further character, which keeps a truncated string
    // within its bounds.
    bool ok = text[pos++] == u'{';
    ok = ok && ReadHex(text, &pos, 8, &v);
    result.Data1 = v;
    ok = ok && text[pos++] == u'-' && ReadHex(text, &pos, 4, &v);
    result.Data2 = static_cast<std::uint16_t>(v);
    ok = ok && text[pos++] == u'-' && ReadHex(text, &pos, 4, &v);
    result.Data3 = static_cast<std::uint16_t>(v);
    ok = ok && text[pos++] == u'-';
    for (int i = 0; ok && i < 8; ++i) {
        // The last hyphen stands between the second and third byte of Data4.
        if (i == 2) ok = text[pos++] == u'-';
        ok = ok && ReadHex(text, &pos, 2, &v);
        result.Data4[i] = static_cast<std::uint8_t>(v);
    }
    // Text after the closing brace makes the whole string invalid.
    ok = ok && text[pos++] == u'}' && text[pos] == 0;
    if (!ok) return CO_E_CLASSSTRING;
    *clsid = result;
    return S_OK;
}

HRESULT PropVariantClear(PROPVARIANT* pv) {
    if (pv == nullptr) return S_OK;
    // Only these two types have memory freed here; a new owning type needs its own line. The reset
    // below keeps a second clear from freeing the pointer again.
    if (pv->vt == VT_LPWSTR) CoTaskMemFree(pv->pwszVal);
    if (pv->vt == VT_CLSID) CoTaskMemFree(pv->puuid);
    PropVariantInit(pv);
    return S_OK;
}
