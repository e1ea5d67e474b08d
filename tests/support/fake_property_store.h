// A property store for tests: the tool's in-memory store (tools/host/memory_property_store.h)
// holds the VT_UI4 and VT_LPWSTR values; this adds per-key failures, a count of GetValue calls
// and, when asked, an entry in a call log for every Release. Thread-safe, since notifications
// read it from another thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/call_log.h"
#include "tools/com_ptr.h"
#include "tools/host/memory_property_store.h"

class FakePropertyStore final : public IPropertyStore {
public:
    static FakePropertyStore* Create();  // count 1

    void SetUInt32(const PROPERTYKEY& key, UINT32 value);
    void SetString(const PROPERTYKEY& key, const std::u16string& value);
    void Remove(const PROPERTYKEY& key);
    void FailKey(const PROPERTYKEY& key, HRESULT error);
    int GetValueCount() const { return getValueCount_.load(); }
    LONG RefCount() const { return count_.load(); }
    // From now on every Release adds "<name> released" to `log`, so tests can place the store's
    // releases among the calls into the other fakes. Set before the store is shared.
    void LogReleases(CallLog* log, std::string name) {
        releaseLog_ = log;
        name_ = std::move(name);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override;
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override;
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }

private:
    explicit FakePropertyStore(lfxhost::MemoryPropertyStore* values);
    struct Failure {
        PROPERTYKEY key;
        HRESULT error;
    };
    // The failure set for the key, or S_OK. Called with lock_ held.
    HRESULT FailureOf(const PROPERTYKEY& key) const;
    void ClearFailure(const PROPERTYKEY& key);

    lfxhost::ComPtr<lfxhost::MemoryPropertyStore> values_;
    // Guards failures_; the value store locks itself.
    mutable std::mutex lock_;
    std::vector<Failure> failures_;
    std::atomic<LONG> count_{1};
    std::atomic<int> getValueCount_{0};
    CallLog* releaseLog_ = nullptr;
    std::string name_;
};
