// Initialize: takes the endpoint's property stores, reads the first settings, subscribes to
// endpoint notifications and creates the six components. Configuration thread only.
#include "lfx/lfx_apo.h"
#include "platform/fpu.h"

#include <cstring>

namespace {

// Keeps `offered` in `held` with one reference of its own; null included.
void TakeStore(IPropertyStore*& held, IPropertyStore* offered) {
    if (offered == held) return;
    if (offered != nullptr) offered->AddRef();
    IPropertyStore* old = held;
    held = offered;
    if (old != nullptr) old->Release();
}

}  // namespace

HRESULT CLfxApo::Initialize(UINT32 cbDataSize, BYTE* pbyData) {
    // Components start with denormals flushed, as they will run in the chain.
    ScopedFlushToZero flushToZero;
    // The order of the checks decides the code: a missing buffer is an invalid argument whatever
    // the size, while a buffer announced with size 0 is answered as a bad pointer, the code the
    // engine's contract gives for it. So the zero size is not folded into the size check below;
    // a test pins all three.
    if (pbyData == nullptr) return E_INVALIDARG;
    if (cbDataSize == 0) return E_POINTER;
    if (cbDataSize != sizeof(APOInitSystemEffects)) return E_INVALIDARG;
    // A second call would register the client twice and leak the components it replaced.
    if (initializeCalled) return APOERR_ALREADY_INITIALIZED;
    initializeCalled = true;

    APOInitSystemEffects init;
    std::memcpy(&init, pbyData, sizeof(init));  // the engine's buffer need not be aligned
    TakeStore(systemEffectsProperties, init.pAPOSystemEffectsProperties);
    TakeStore(endpointProperties, init.pAPOEndpointProperties);

    ReadSetting(SettingId::SysFxDisabled);
    ReadPostMixEffect();

    HRESULT hr = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                  reinterpret_cast<void**>(&deviceEnumerator));
    if (FAILED(hr)) return hr;
    hr = deviceEnumerator->RegisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this));
    if (FAILED(hr)) return hr;

    // From here on notifications may arrive on another thread while the components are created.
    for (const ChainStageRow& stage : kChainStages) {
        // A suppressed limiter is not even created: the endpoint has a post-mix effect of its own.
        if (stage.stage == ChainStage::Limiter && settings.component6Suppressed) continue;
        CreateComponent(stage);
    }
    // A stream locked before this call may have cleared the direct path without components.
    directPath.Forget();
    return hr;
}

void CLfxApo::CreateComponent(const ChainStageRow& stage) {
    const int n = ComponentNumber(stage.stage);
    IUnknown* control = nullptr;
    ComponentProcessor* processor = nullptr;
    HRESULT hr = CoCreateInstance(*stage.classId, nullptr, CLSCTX_ALL, *stage.controlId,
                                  reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) hr = control->QueryInterface(IID_ComponentProcessor, reinterpret_cast<void**>(&processor));
    if (SUCCEEDED(hr)) hr = processor->Init();
    if (FAILED(hr)) {
        // The loudness stage keeps what it obtained instead of being left out: with its control
        // alone it counts as absent (every path tests the processor first) and the destructor
        // releases the control; with a failed Init it is configured and run like a component
        // that started; only its reader is left out. It has no delay line, so keeping it never
        // changes the chain's latency. A test pins each of these cases.
        if (stage.stage == ChainStage::Loudness) {
            if (control != nullptr) PublishComponent(n, processor, control);
            return;
        }
        if (processor != nullptr) processor->Release();
        if (control != nullptr) control->Release();
        return;
    }
    PublishComponent(n, processor, control);
    RunComponentReaders(stage);
}

void CLfxApo::RunComponentReaders(const ChainStageRow& stage) {
    for (SettingId setting : stage.initializeReaders)
        if (setting != SettingId::None) ReadSetting(setting);
}

// The pair is written completely before the bit is set with release ordering, so a notification
// thread that tests the bit with acquire ordering sees either no component or the whole pair.
void CLfxApo::PublishComponent(int n, ComponentProcessor* processor, IUnknown* control) {
    Component(n).processor = processor;
    Component(n).control = control;
    componentsPublished.fetch_or(ComponentBit(n), std::memory_order_release);
}

bool CLfxApo::IsPublished(int n) const {
    return (componentsPublished.load(std::memory_order_acquire) & ComponentBit(n)) != 0;
}

bool CLfxApo::HasProcessor(int n) const { return IsPublished(n) && Component(n).processor != nullptr; }

bool CLfxApo::HasControl(int n) const { return IsPublished(n) && Component(n).control != nullptr; }
