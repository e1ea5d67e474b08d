// CLfxApo: the effect host. It hosts up to six external effect components as a chain over a planar
// work block, with bypass delay lines, channel remixers and a fade around every configuration
// change. Its members are split over the lfx/ files by concern:
//   lfx_apo.cpp          construction and teardown
//   initialization.cpp   Initialize: stores, enumerator, components
//   settings_readers.cpp the property readers
//   notifications.cpp    IMMNotificationClient
//   stream_config.cpp    format queries, LockForProcess, GetLatency
//   block_processing.cpp APOProcess (real-time)
//   effect_chain.cpp     RunEffectChain (real-time)
// The COM identity (interface table, reference counting, aggregation) is supplied by the
// wrappers in server/lfx_apo_object.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "apo/base_apo.h"
#include "lfx/chain_stages.h"
#include "lfx/channel_remixer.h"
#include "lfx/delay_line.h"
#include "lfx/delay_ring.h"
#include "lfx/direct_path.h"
#include "lfx/effect_component.h"
#include "lfx/effect_settings.h"
#include "lfx/fade_controller.h"
#include "lfx/planar_block.h"
#include "platform/object_lock.h"
#include "platform/platform.h"

// The module's own interface: no operations; the object's COM identity. Its id is the module's
// (lfx/module_identity.h).
struct IZAVOLFX : IUnknown {};

// The COM root of CLfxApo: the reference count, or in a contained object the outer unknown, and
// objectLock. CLfxApo names it as its first base so that it is destroyed after every other part:
// the CBaseApo destructor deletes stateLock first, then this one deletes objectLock.
struct CLfxApoComRoot {
    ~CLfxApoComRoot() { objectLock.Delete(); }

    union {
        LONG refCount = 0;
        IUnknown* outerUnknown;
    };
    ObjectLock objectLock;  // never entered
};

class CLfxApo : public CLfxApoComRoot,
                public CBaseApo,
                public IMMNotificationClient,
                public IAudioSystemEffects,
                public IZAVOLFX {
public:
    CLfxApo();
    ~CLfxApo() override;

    // Lets go of everything the object holds, in the order the platform and the components rely
    // on. The wrappers call it from their final Release while they are still the object's dynamic
    // type, so IUnknown calls that the enumerator or a component makes into the object during the
    // teardown reach the wrapper's pinned count instead of a destroyed one.
    void Teardown();

    // IAudioProcessingObject
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* time) override;
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite,
                                                     IAudioMediaType* requested,
                                                     IAudioMediaType** supported) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite,
                                                      IAudioMediaType* requested,
                                                      IAudioMediaType** supported) override;

    // IAudioProcessingObjectRT
    void STDMETHODCALLTYPE APOProcess(UINT32 u32NumInputConnections,
                                      APO_CONNECTION_PROPERTY** ppInputConnections,
                                      UINT32 u32NumOutputConnections,
                                      APO_CONNECTION_PROPERTY** ppOutputConnections) override;

    // One piece through the planar block: deinterleave, the chain, interleave. APOProcess runs
    // every piece the direct path cannot take this way; tests compare the two paths with it.
    void RunPlanarPiece(const float* source, float* destination, std::uint32_t frames);
    // One piece of at most kMaxBlockFrames frames, the direct way or the planar way.
    void RunPiece(const float* source, float* destination, std::uint32_t frames);
    // The piece of RunPiece when the direct path is not cleared for it.
    [[gnu::noinline]] void RunCheckedPiece(const float* source, float* destination, std::uint32_t frames);
    // A period of more than kMaxBlockFrames frames, piece by piece.
    [[gnu::noinline]] void RunPieces(const float* source, float* destination, std::uint32_t frames);

    // IAudioProcessingObjectConfiguration
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                             UINT32 u32NumOutputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

    // IMMNotificationClient
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR defaultDeviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                     const PROPERTYKEY key) override;

private:
    // Settings readers. ReadSetting reads one VT_UI4 setting by its row of the readers' table and
    // stores it with an atomic exchange; ReadPostMixEffect settles component6Suppressed.
    void ReadSetting(SettingId setting);
    void ReadPostMixEffect();

    // Initialization helpers.
    void CreateComponent(const ChainStageRow& stage);
    void RunComponentReaders(const ChainStageRow& stage);
    void PublishComponent(int n, ComponentProcessor* processor, IUnknown* control);
    // Presence as seen from any thread: only published components count.
    bool IsPublished(int n) const;
    bool HasProcessor(int n) const;
    bool HasControl(int n) const;

    // Real-time path.
    void RunEffectChain();
    // The direct path's plan for this piece, or null when the piece must take the planar path.
    const DirectPlan* DirectPlanForPiece();
    [[gnu::cold]] const DirectPlan* RebuildDirectPlan();
    void ConfigureWhileHolding();

    // Lock-time helpers.
    void ConfigureComponents();

    EffectComponent& Component(int n) { return components[n - 1]; }
    const EffectComponent& Component(int n) const { return components[n - 1]; }
    EffectComponent& Component(ChainStage stage) { return Component(ComponentNumber(stage)); }
    // The delay line that stands in for `stage`; only for stages that have one.
    DelayLine& DelayLineOf(ChainStage stage) { return delayLines[StageRow(stage).delayLine]; }

private:
    // Tests look at the state through this one seam (tests/unit/lfx/lfx_apo_test_seam.h).
    friend class LfxApoTestSeam;

    IPropertyStore* systemEffectsProperties = nullptr;
    IPropertyStore* endpointProperties = nullptr;
    IMMDeviceEnumerator* deviceEnumerator = nullptr;

    PlanarBlock block;
    alignas(64) float slotBuffers[kSlotCount][kMaxBlockFrames];
    ChannelMap inputMap;
    ChannelMap outputMap;
    EffectComponent components[kComponentCount] = {};
    DelayLine delayLines[kDelayLineCount];
    // The delay lines of bypassed stages that follow one another, run as one delay; it holds
    // their samples while the same stages stay bypassed (DelayLine::LeaveRing takes them back).
    DelayRing delayRing;
    FadeController fade;
    std::atomic<std::uint32_t> fadeRequested{1};
    UNCOMPRESSEDAUDIOFORMAT inputFormat = {};
    UNCOMPRESSEDAUDIOFORMAT outputFormat = {};
    ChannelRemixer surroundRemixer;
    ChannelRemixer outputRemixer;
    EffectSettings settings;
    // The plan of the direct path for the locked layout; real-time thread only.
    DirectPath directPath;

    // Bit n-1 is set once component n's pair is complete; readers on other threads test it
    // (acquire) before they look at the pair, so they see either nothing or the whole pair.
    std::atomic<std::uint32_t> componentsPublished{0};
    // Set by the first Initialize; a second one is refused.
    bool initializeCalled = false;
};
