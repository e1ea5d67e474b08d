// COM scaffolding shared by the six reference components. Each component is one object in one
// allocation that implements ComponentProcessor and its own control interface, with an
// interlocked reference count. A live object holds one module lock. The format hand-over and
// the latency report are the same for every component, so they live here too: a component
// only says how it sets itself up for a stream rate and what latency that gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "components/module_lock.h"
#include "components/stream_rate.h"
#include "lfx/effect_component.h"

namespace refcomp {

template <class Control>
class ComponentObject : public ComponentProcessor, public Control {
public:
    ComponentObject(const ComponentObject&) = delete;
    ComponentObject& operator=(const ComponentObject&) = delete;

    // IUnknown and ComponentProcessor share one pointer, so both give the object's identity.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ComponentProcessor)) {
            *ppv = static_cast<ComponentProcessor*>(this);
        } else if (IsEqualIID(riid, controlId_)) {
            *ppv = static_cast<Control*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override {
        return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    // All state is sized and set up at construction and by SetFormats, so there is nothing
    // left to start.
    HRESULT STDMETHODCALLTYPE Init() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE Reserved(void*) override { return E_NOTIMPL; }

    // Checks the formats and reads the stream rate before the component's Configure runs, so a
    // refused format (null, or a rate StreamRate does not accept) leaves the previous setup
    // and latency in place.
    HRESULT STDMETHODCALLTYPE SetFormats(const UNCOMPRESSEDAUDIOFORMAT* input,
                                         const UNCOMPRESSEDAUDIOFORMAT* output) final {
        double rate = 0.0;
        const HRESULT hr = StreamRate(input, output, &rate);
        if (FAILED(hr)) return hr;
        Configure(rate, *input, *output);
        return S_OK;
    }

    // Reports the latency the component last set, 0 unless it sets one.
    HRESULT STDMETHODCALLTYPE GetLatencyFrames(UINT32* frames) final {
        if (frames == nullptr) return E_POINTER;
        *frames = latency_.load(std::memory_order_relaxed);
        return S_OK;
    }

protected:
    explicit ComponentObject(const IID& controlId) : controlId_(controlId) { LockModule(); }
    virtual ~ComponentObject() { UnlockModule(); }

    // Sets the latency GetLatencyFrames reports: the delay, in frames, that the component now
    // applies to every channel. Called from configuration code only.
    void SetLatencyFrames(std::uint32_t frames) { latency_.store(frames, std::memory_order_relaxed); }

private:
    // Sets the component up for a new stream at `rate` frames per second, which StreamRate has
    // already checked. Runs only after a successful check; it cannot fail. A component whose
    // delay depends on the rate calls SetLatencyFrames here.
    virtual void Configure(double rate, const UNCOMPRESSEDAUDIOFORMAT& input,
                           const UNCOMPRESSEDAUDIOFORMAT& output) = 0;

    const IID& controlId_;
    std::atomic<ULONG> refCount_{1};
    std::atomic<std::uint32_t> latency_{0};
};

// Creates a component of type T and hands out its interface riid. The creation reference is
// dropped afterwards, so the caller holds the only one, and a refused riid destroys the object.
template <class T>
HRESULT CreateComponentObject(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    T* object = new (std::nothrow) T();
    if (object == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace refcomp
