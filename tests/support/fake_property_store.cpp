/*
 * Layers scripted failures over an in-memory value store. GetValue looks for a failure first and
 * reads the stored value only when there is none; setting or removing a key clears its failure.
 * The failure list has its own lock, held just for the list and not during calls into the value
 * store.
 */
#include "tests/support/fake_property_store.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
    return IsEqualGUID(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// A failed store call is a broken test set-up, not a case under test.
void Require(HRESULT hr) {
    if (FAILED(hr)) throw std::runtime_error("the fake property store could not store a value");
}

}  // namespace

FakePropertyStore* FakePropertyStore::Create() {
    lfxhost::MemoryPropertyStore* values = lfxhost::MemoryPropertyStore::Create();
    if (values == nullptr) throw std::bad_alloc();
    return new FakePropertyStore(values);
}

FakePropertyStore::FakePropertyStore(lfxhost::MemoryPropertyStore* values) { values_.Attach(values); }

HRESULT FakePropertyStore::FailureOf(const PROPERTYKEY& key) const {
    for (const Failure& failure : failures_) {
        if (SameKey(failure.key, key)) return failure.error;
    }
    return S_OK;
}

// Takes lock_ itself, so callers must not hold it: std::mutex is not recursive.
void FakePropertyStore::ClearFailure(const PROPERTYKEY& key) {
    std::lock_guard<std::mutex> guard(lock_);
    failures_.erase(std::remove_if(failures_.begin(), failures_.end(),
                                   [&](const Failure& failure) { return SameKey(failure.key, key); }),
                    failures_.end());
}

void FakePropertyStore::SetUInt32(const PROPERTYKEY& key, UINT32 value) {
    ClearFailure(key);
    Require(values_->SetUInt32(key, value));
}

void FakePropertyStore::SetString(const PROPERTYKEY& key, const std::u16string& value) {
    ClearFailure(key);
    // Copied unit by unit because WCHAR and char16_t are distinct types. Only a pointer is passed
    // on, so the text ends at its first zero unit.
    const std::basic_string<WCHAR> text(value.begin(), value.end());
    Require(values_->SetString(key, text.c_str()));
}

void FakePropertyStore::Remove(const PROPERTYKEY& key) {
    ClearFailure(key);
    PROPVARIANT empty;
    PropVariantInit(&empty);
    Require(values_->SetValue(key, empty));
}

void FakePropertyStore::FailKey(const PROPERTYKEY& key, HRESULT error) {
    // Without this, FailureOf would return the older entry: after E_FAIL and then E_ACCESSDENIED
    // for one key, it would still answer E_FAIL. It must come before the guard, since ClearFailure
    // locks too.
    ClearFailure(key);
    std::lock_guard<std::mutex> guard(lock_);
    failures_.push_back(Failure{key, error});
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
    // Logged before the count drops, because afterwards another thread's Release may delete the
    // object, and name_ with it.
    if (releaseLog_ != nullptr && !releaseLog_->Muted()) releaseLog_->Add(name_ + " released");
    const LONG left = --count_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// Counts stored values only; a key that was merely set to fail adds nothing.
HRESULT FakePropertyStore::GetCount(DWORD* count) { return values_->GetCount(count); }

HRESULT FakePropertyStore::GetAt(DWORD index, PROPERTYKEY* key) { return values_->GetAt(index, key); }

// A key set to fail fails whether or not it holds a value; an absent key reads as VT_EMPTY, as
// property stores do.
HRESULT FakePropertyStore::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) {
    ++getValueCount_;
    HRESULT failure = S_OK;
    {
        std::lock_guard<std::mutex> guard(lock_);
        failure = FailureOf(key);
    }
    if (FAILED(failure)) {
        // Leaves the caller an empty value that can be cleared even after a failure.
        PropVariantInit(value);
        return failure;
    }
    return values_->GetValue(key, value);
}

// Writes through the interface take numbers only, as the tests that use it need.
HRESULT FakePropertyStore::SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) {
    if (value.vt == VT_UI4) {
        // Goes through the setter, so a write here also ends a failure set for the key.
        SetUInt32(key, value.ulVal);
        return S_OK;
    }
    return E_NOTIMPL;
}
