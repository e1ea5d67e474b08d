// CBaseApo: the generic APO base. It validates LockForProcess against the class's registration
// record, keeps the locked state, answers the generic queries and does the framework's part of
// format negotiation. The COM identity (QueryInterface, AddRef, Release) comes from the derived
// class.
#pragma once

#include <atomic>

#include "platform/object_lock.h"
#include "platform/platform.h"

class CBaseApo : public IAudioProcessingObject,
                 public IAudioProcessingObjectRT,
                 public IAudioProcessingObjectConfiguration {
public:
    explicit CBaseApo(const APO_REG_PROPERTIES* registration);
    CBaseApo(const CBaseApo&) = delete;
    CBaseApo& operator=(const CBaseApo&) = delete;

    // IAudioProcessingObject
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* time) override;
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** props) override;
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 cbDataSize, BYTE* pbyData) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite,
                                                     IAudioMediaType* requested,
                                                     IAudioMediaType** supported) override;
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite,
                                                      IAudioMediaType* requested,
                                                      IAudioMediaType** supported) override;
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* channelCount) override;

    // Slots of the class's own, after those of the primary interface.
    virtual ~CBaseApo();
    virtual HRESULT ValidateConnections(UINT32 u32NumInputConnections,
                                        APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                        UINT32 u32NumOutputConnections,
                                        APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
    virtual HRESULT AdjustToSupportedFormat(UNCOMPRESSEDAUDIOFORMAT* format, bool isOppositeFormat);

    // IAudioProcessingObjectRT (APOProcess is the derived class's)
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 outputFrameCount) override;
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 inputFrameCount) override;

    // IAudioProcessingObjectConfiguration
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 u32NumInputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                             UINT32 u32NumOutputConnections,
                                             APO_CONNECTION_DESCRIPTOR** ppOutputConnections) override;
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

    // The framework's format answer, the same for both directions: S_OK with the requested type,
    // S_FALSE with a suggestion, or an error with *supported null.
    HRESULT CheckFormatSupport(IAudioMediaType* opposite, IAudioMediaType* requested,
                               IAudioMediaType** supported);

protected:
    // Written only under stateLock; GetLatency reads it without the lock, hence atomic.
    std::atomic<bool> locked;
    bool initialized;
    const APO_REG_PROPERTIES* registration;
    ObjectLock stateLock;
    UINT32 cachedSamplesPerFrame;
    UINT32 cachedBytesPerSampleContainer;
    UINT32 cachedValidBitsPerSample;
    FLOAT32 cachedFramesPerSecond;

private:
    // The steps of the lock validation, each run with stateLock held.
    HRESULT ValidateLock(UINT32 u32NumInputConnections,
                         APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                         UINT32 u32NumOutputConnections,
                         APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
    HRESULT CacheFirstFormat(const APO_CONNECTION_DESCRIPTOR* first);
    HRESULT CrossCheckFormats(UINT32 u32NumInputConnections,
                              APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                              UINT32 u32NumOutputConnections,
                              APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
    HRESULT ValidateDescriptors(UINT32 count, APO_CONNECTION_DESCRIPTOR** connections) const;
    bool MatchesCachedFormat(const UNCOMPRESSEDAUDIOFORMAT& format) const;
    bool HasFlag(UINT32 flag) const;
};
