#include "tests/support/fake_property_store.h"

#include <algorithm>

FakePropertyStore* FakePropertyStore::Create() { return new FakePropertyStore(); }

FakePropertyStore::Entry* FakePropertyStore::Find(const PROPERTYKEY& key) {
    for (auto& e : entries_)
        if (IsEqualGUID(e.key.fmtid, key.fmtid) && e.key.pid == key.pid) return &e;
    return nullptr;
}

FakePropertyStore::Entry& FakePropertyStore::FindOrAdd(const PROPERTYKEY& key) {
    if (Entry* e = Find(key)) return *e;
    entries_.push_back(Entry{key, VT_EMPTY, 0, {}, S_OK});
    return entries_.back();
}

void FakePropertyStore::SetUInt32(const PROPERTYKEY& key, UINT32 value) {
    std::lock_guard<std::mutex> guard(lock_);
    Entry& e = FindOrAdd(key);
    e.type = VT_UI4;
    e.number = value;
    e.failure = S_OK;
}

void FakePropertyStore::SetString(const PROPERTYKEY& key, const std::u16string& value) {
    std::lock_guard<std::mutex> guard(lock_);
    Entry& e = FindOrAdd(key);
    e.type = VT_LPWSTR;
    e.text = value;
    e.failure = S_OK;
}

void FakePropertyStore::Remove(const PROPERTYKEY& key) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) {
                                      return IsEqualGUID(e.key.fmtid, key.fmtid) && e.key.pid == key.pid;
                                  }),
                   entries_.end());
}

void FakePropertyStore::FailKey(const PROPERTYKEY& key, HRESULT error) {
    std::lock_guard<std::mutex> guard(lock_);
    FindOrAdd(key).failure = error;
}

HRESULT FakePropertyStore::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPropertyStore)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IPropertyStore*>(this);
    return S_OK;
}

ULONG FakePropertyStore::AddRef() { return static_cast<ULONG>(++count_); }

ULONG FakePropertyStore::Release() {
    if (releaseLog_ != nullptr && !releaseLog_->Muted()) releaseLog_->Add(name_ + " released");
    const LONG left = --count_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT FakePropertyStore::GetCount(DWORD* count) {
    std::lock_guard<std::mutex> guard(lock_);
    *count = static_cast<DWORD>(entries_.size());
    return S_OK;
}

HRESULT FakePropertyStore::GetAt(DWORD index, PROPERTYKEY* key) {
    std::lock_guard<std::mutex> guard(lock_);
    if (index >= entries_.size()) return E_INVALIDARG;
    *key = entries_[index].key;
    return S_OK;
}

HRESULT FakePropertyStore::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    ++getValueCount_;
    std::lock_guard<std::mutex> guard(lock_);
    PropVariantInit(value);
    Entry* e = Find(key);
    if (e == nullptr) return S_OK;  // an absent key reads as VT_EMPTY, as property stores do
    if (FAILED(e->failure)) return e->failure;
    value->vt = e->type;
    if (e->type == VT_UI4) value->ulVal = e->number;
    if (e->type == VT_LPWSTR) {
        auto* text = static_cast<WCHAR*>(CoTaskMemAlloc((e->text.size() + 1) * sizeof(WCHAR)));
        if (text == nullptr) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < e->text.size(); ++i) text[i] = static_cast<WCHAR>(e->text[i]);
        text[e->text.size()] = 0;
        value->pwszVal = text;
    }
    return S_OK;
}

HRESULT FakePropertyStore::SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) {
    if (value.vt == VT_UI4) {
        SetUInt32(key, value.ulVal);
        return S_OK;
    }
    return E_NOTIMPL;
}
