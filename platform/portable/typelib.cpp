/*
 * Keeps a table of library paths with their attributes and carries registration through to the
 * in-memory registry. AddLibraryFile fills the table; LoadTypeLib looks a path up and returns a
 * reference-counted object with its own copy of the attributes, which RegisterTypeLib turns into
 * key paths and writes. UnRegisterTypeLib builds the same paths from its arguments and removes the
 * keys from the innermost outwards. The table and the two planned failures share one mutex, which
 * is released before any registry call.
 */
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>

#include "../platform.h"

namespace {

// S_OK in a failure field means that none is planned. Library paths are matched exactly, case
// included, unlike registry key names.
struct Libraries {
    std::mutex lock;
    std::map<std::u16string, TLIBATTR> files;
    HRESULT registrationFailure = S_OK;
    HRESULT unregistrationFailure = S_OK;
};

Libraries& TheLibraries() {
    static Libraries libraries;
    return libraries;
}

// Starts with a count of 1, which belongs to the caller of LoadTypeLib; the Release that reaches 0
// deletes the object.
class PortableTypeLib final : public ITypeLib {
public:
    explicit PortableTypeLib(const TLIBATTR& attributes) : attributes_(attributes) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because count_ is gone once the object has been deleted.
        const ULONG count = --count_;
        if (count == 0) delete this;
        return count;
    }
    // Each call allocates a fresh copy that the caller must give back through ReleaseTLibAttr. The
    // copy does not depend on the lifetime of the library object.
    HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attributes) override {
        if (attributes == nullptr) return E_INVALIDARG;
        *attributes = new (std::nothrow) TLIBATTR(attributes_);
        return *attributes != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }

private:
    std::atomic<ULONG> count_{1};
    TLIBATTR attributes_;
};

std::u16string Ascii(const char* text) {
    std::u16string result;
    for (; *text != 0; ++text) result += static_cast<char16_t>(*text);
    return result;
}

// "TypeLib\{LIBID}\1.0", the library's version key as the registry names it.
std::u16string VersionKeyPath(REFGUID libraryId, WORD major, WORD minor) {
    // A GUID in braces takes 38 characters, and the terminator makes 39.
    WCHAR id[39];
    StringFromGUID2(libraryId, id, 39);
    char version[16];
    // Both numbers are written in hexadecimal, so version 1.10 becomes 1.a. The longest result,
    // ffff.ffff, fits the 16 characters.
    std::snprintf(version, sizeof version, "%x.%x", static_cast<unsigned>(major),
                  static_cast<unsigned>(minor));
    return u"TypeLib\\" + std::u16string(id) + u"\\" + Ascii(version);
}

// "409\win64": the locale and target system key below the version key.
std::u16string PlatformKeyPath(LCID lcid, SYSKIND syskind) {
    char locale[16];
    // Hexadecimal without prefix or leading zeros: LCID 1033 is 0x409 and gives 409.
    std::snprintf(locale, sizeof locale, "%x", static_cast<unsigned>(lcid));
    const char* system = syskind == SYS_WIN64 ? "win64" : syskind == SYS_WIN32 ? "win32" : "win16";
    return Ascii(locale) + u"\\" + Ascii(system);
}

// Reads and resets the chosen field under one lock, so a planned failure is used up by a single
// call. The member pointer lets registration and unregistration share the code.
HRESULT TakeFailure(HRESULT Libraries::*failure) {
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    const HRESULT result = TheLibraries().*failure;
    TheLibraries().*failure = S_OK;
    return result;
}

HRESULT WriteKey(const std::u16string& path, const std::u16string& value) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        // A null name sets the key's default value. The size is in bytes and includes the
        // terminator: the text 0 gives (1 + 1) * 2 = 4.
        status =
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
        // Runs whether or not the value was written, so no handle is left over; the result
        // reported is that of the write.
        RegCloseKey(key);
    }
    return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

// Deletes the key at `path`; a missing key is no error, and a key that still has subkeys (refused
// with ERROR_ACCESS_DENIED) stays.
bool DeleteIfEmpty(const std::u16string& path) {
    const LSTATUS status = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ||
           status == ERROR_ACCESS_DENIED;
}

}  // namespace

HRESULT LoadTypeLib(LPCWSTR file, ITypeLib** library) {
    if (library == nullptr) return E_INVALIDARG;
    *library = nullptr;
    if (file == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    const auto found = TheLibraries().files.find(std::u16string(file));
    if (found == TheLibraries().files.end()) return TYPE_E_CANTLOADLIBRARY;
    *library = new (std::nothrow) PortableTypeLib(found->second);
    return *library != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT RegisterTypeLib(ITypeLib* library, WCHAR* fullPath, WCHAR*) {
    if (library == nullptr || fullPath == nullptr) return E_INVALIDARG;
    // Arguments are checked first, so a call with a null argument does not use up the planned
    // failure.
    const HRESULT failure = TakeFailure(&Libraries::registrationFailure);
    if (FAILED(failure)) return failure;
    TLIBATTR* attributes = nullptr;
    HRESULT hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    const std::u16string version =
        VersionKeyPath(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum);
    const std::u16string platform = PlatformKeyPath(attributes->lcid, attributes->syskind);
    // The two strings now hold all that is needed, so the attributes go back before the writes and
    // no later return has to release them.
    library->ReleaseTLibAttr(attributes);
    // Creating the innermost key also creates the missing keys above it, the version key among
    // them.
    hr = WriteKey(version + u"\\" + platform, std::u16string(fullPath));
    if (SUCCEEDED(hr)) hr = WriteKey(version + u"\\FLAGS", u"0");
    return hr;
}

HRESULT UnRegisterTypeLib(REFGUID libraryId, WORD majorVersion, WORD minorVersion, LCID lcid,
                          SYSKIND syskind) {
    const HRESULT failure = TakeFailure(&Libraries::unregistrationFailure);
    if (FAILED(failure)) return failure;
    const std::u16string version = VersionKeyPath(libraryId, majorVersion, minorVersion);
    const std::u16string platform = PlatformKeyPath(lcid, syskind);
    HKEY key = nullptr;
    // DeleteIfEmpty accepts missing keys, so without this probe unregistering an unknown library
    // would report success.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (version + u"\\" + platform).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    RegCloseKey(key);
    // For 409\win64 this appends just 409 to the version path. The next line cuts the version
    // number off, which leaves TypeLib and the library id.
    const std::u16string locale = version + u"\\" + platform.substr(0, platform.find(u'\\'));
    const std::u16string library = version.substr(0, version.rfind(u'\\'));
    // Children go before their parents because a key with subkeys is not deleted. Another version
    // of the library therefore keeps the library key in place, and the && chain stops at the first
    // unexpected error.
    const bool removed = DeleteIfEmpty(version + u"\\" + platform) && DeleteIfEmpty(locale) &&
                         DeleteIfEmpty(version + u"\\FLAGS") && DeleteIfEmpty(version) &&
                         DeleteIfEmpty(library);
    return removed ? S_OK : TYPE_E_REGISTRYACCESS;
}

namespace portable::typelib {

void Reset() {
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    TheLibraries().files.clear();
    TheLibraries().registrationFailure = S_OK;
    TheLibraries().unregistrationFailure = S_OK;
}

void AddLibraryFile(const std::u16string& path, const TLIBATTR& attributes) {
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    TheLibraries().files[path] = attributes;
}

void FailNextRegistration(HRESULT result) {
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    TheLibraries().registrationFailure = result;
}

void FailNextUnregistration(HRESULT result) {
    std::lock_guard<std::mutex> guard(TheLibraries().lock);
    TheLibraries().unregistrationFailure = result;
}

}  // namespace portable::typelib
