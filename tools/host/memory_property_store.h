// An in-memory IPropertyStore: the system-effects and endpoint stores the tool hands the APO.
// It holds VT_UI4 and VT_LPWSTR values. GetValue returns copies that the caller frees with
// PropVariantClear, and an absent key as VT_EMPTY with S_OK, as the platform's stores do. Every
// method may be called from any thread: the notification thread updates the store while the APO
// reads it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/com_object.h"

namespace lfxhost {

class MemoryPropertyStore final : public ComObject<IPropertyStore, IID_IPropertyStore> {
public:
    // A new empty store with one reference, or null when memory is exhausted.
    static MemoryPropertyStore* Create();

    HRESULT SetUInt32(const PROPERTYKEY& key, UINT32 value);
    HRESULT SetString(const PROPERTYKEY& key, const WCHAR* value);

    // IPropertyStore. SetValue takes VT_UI4 and VT_LPWSTR, and VT_EMPTY to remove the key; any
    // other type gives E_INVALIDARG. Commit has nothing to do.
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override;
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override;
    HRESULT STDMETHODCALLTYPE Commit() override;

private:
    struct Entry {
        PROPERTYKEY key;
        VARTYPE type;
        UINT32 number;
        std::basic_string<WCHAR> text;
    };

    MemoryPropertyStore() = default;
    ~MemoryPropertyStore() = default;
    Entry* Find(const PROPERTYKEY& key);
    HRESULT Store(Entry entry);
    void Remove(const PROPERTYKEY& key);

    std::mutex lock_;
    std::vector<Entry> entries_;
};

}  // namespace lfxhost
