/*
 * Keeps properties in a list searched from the front, with at most one entry per key. SetValue
 * unpacks a variant and passes it to the typed setters, which build an entry and hand it to Store;
 * GetValue makes the way back, giving the caller its own copy of a string. One mutex guards the
 * list. It is taken in the methods that touch the list directly, so the setters must not hold it
 * when they call Store.
 */
#include "tools/host/memory_property_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace lfxhost {
namespace {

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// A CoTaskMemAlloc copy of the string, which PropVariantClear frees; null when memory is exhausted.
WCHAR* CopyForCaller(const std::basic_string<WCHAR>& text) {
    // The extra character is the terminating null, which size() leaves out.
    const std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
    return copy;
}

}  // namespace

MemoryPropertyStore* MemoryPropertyStore::Create() { return new (std::nothrow) MemoryPropertyStore(); }

HRESULT MemoryPropertyStore::SetUInt32(const PROPERTYKEY& key, UINT32 value) {
    return Store(Entry{key, VT_UI4, value, {}});
}

HRESULT MemoryPropertyStore::SetString(const PROPERTYKEY& key, const WCHAR* value) {
    if (value == nullptr) return E_POINTER;
    // Building the string can throw only for lack of memory; no exception leaves the store.
    try {
        return Store(Entry{key, VT_LPWSTR, 0, std::basic_string<WCHAR>(value)});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT MemoryPropertyStore::GetCount(DWORD* count) {
    if (count == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *count = static_cast<DWORD>(entries_.size());
    return S_OK;
}

HRESULT MemoryPropertyStore::GetAt(DWORD index, PROPERTYKEY* key) {
    if (key == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    // Indexes follow the order of first insertion, and a removal moves later entries down by one.
    // The lock covers a single call, so an index below an earlier GetCount can still be refused if
    // another thread removed an entry in between.
    if (index >= entries_.size()) return E_INVALIDARG;
    *key = entries_[index].key;
    return S_OK;
}

HRESULT MemoryPropertyStore::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    // Initializing first means a missing key yields S_OK with VT_EMPTY. It also overwrites the
    // variant without freeing it, so the caller must have cleared any old content.
    PropVariantInit(value);
    std::lock_guard<std::mutex> guard(lock_);
    const Entry* entry = Find(key);
    if (entry == nullptr) return S_OK;
    if (entry->type == VT_UI4) {
        value->vt = VT_UI4;
        value->ulVal = entry->number;
        return S_OK;
    }
    WCHAR* copy = CopyForCaller(entry->text);
    if (copy == nullptr) return E_OUTOFMEMORY;
    // The type is set only once the copy exists, so a failed allocation leaves an empty variant
    // that can still be cleared.
    value->vt = VT_LPWSTR;
    value->pwszVal = copy;
    return S_OK;
}

HRESULT MemoryPropertyStore::SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) {
    switch (value.vt) {
        case VT_EMPTY:
            // Storing an empty value deletes the key, which matches GetValue reporting a missing
            // key as empty. Deleting an absent key also succeeds.
            Remove(key);
            return S_OK;
        case VT_UI4:
            return SetUInt32(key, value.ulVal);
        case VT_LPWSTR:
            return value.pwszVal == nullptr ? E_INVALIDARG : SetString(key, value.pwszVal);
        default:
            return E_INVALIDARG;
    }
}

HRESULT MemoryPropertyStore::Commit() { return S_OK; }

// The caller must hold lock_, and must drop the pointer before releasing it, because adding or
// erasing entries can move them.
MemoryPropertyStore::Entry* MemoryPropertyStore::Find(const PROPERTYKEY& key) {
    for (Entry& entry : entries_) {
        if (SameKey(entry.key, key)) return &entry;
    }
    return nullptr;
}

HRESULT MemoryPropertyStore::Store(Entry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    // Replacing the whole entry keeps its index and lets a key change type, for example from a
    // number to a string.
    if (Entry* existing = Find(entry.key)) {
        *existing = std::move(entry);
        return S_OK;
    }
    try {
        entries_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void MemoryPropertyStore::Remove(const PROPERTYKEY& key) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return SameKey(entry.key, key); }),
                   entries_.end());
}

}  // namespace lfxhost
