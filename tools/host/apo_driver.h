// The calls the audio engine makes on an APO, one method per call: the object created through the
// module's class object and asked for its real-time and configuration interfaces, Initialize with
// the endpoint's property stores, format negotiation, LockForProcess with connection descriptors
// over the host's buffers, one APOProcess call per period, GetLatency, setting changes through
// the platform's notification thread, UnlockForProcess and the release. The driver makes each
// call as it is asked to and judges no answer: the engine's run and the checks (which also call
// out of order on purpose, through the interfaces) say what the answers mean.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "tools/com_ptr.h"
#include "tools/host/device_enumerator.h"
#include "tools/host/format_negotiation.h"
#include "tools/host/module_loader.h"
#include "tools/host/notification_thread.h"
#include "tools/setting.h"

namespace lfxhost {

class ApoDriver {
public:
    // The steps of Create, for the callers' messages.
    enum class Step { kClassObject, kCreateInstance, kRealTimeInterface, kConfigurationInterface };
    struct CreateFailure {
        Step step = Step::kClassObject;
        // The call's answer: a failure, or a success that handed out a null pointer.
        HRESULT answer = S_OK;
    };

    // One side of a stream: the format it was negotiated with and the host's buffer of
    // `maxFrames` frames.
    struct Connection {
        IAudioMediaType* format = nullptr;
        float* buffer = nullptr;
        UINT32 maxFrames = 0;
    };

    ApoDriver() = default;
    // Unlocks a locked object, as the engine always does before the release, and releases it;
    // the notification thread, if started, outlives it.
    ~ApoDriver();
    ApoDriver(const ApoDriver&) = delete;
    ApoDriver& operator=(const ApoDriver&) = delete;

    // Gets the class object of `clsid`, creates an object for IAudioProcessingObject and asks it
    // for the real-time and configuration interfaces. False with the failed step in `failure`.
    bool Create(GetClassObjectFunction getClassObject, REFCLSID clsid, CreateFailure* failure);

    // The record Initialize gets: a valid APOInitSystemEffects for the class and the stores.
    static APOInitSystemEffects InitRecord(REFCLSID clsid, IPropertyStore* endpointProperties,
                                           IPropertyStore* systemEffects);
    HRESULT Initialize(REFCLSID clsid, IPropertyStore* endpointProperties, IPropertyStore* systemEffects);

    // NegotiateFormats on the object (see format_negotiation.h).
    bool Negotiate(const UNCOMPRESSEDAUDIOFORMAT& file, DWORD outputMask, RefusedInput refusedInput,
                   NegotiatedFormats* formats, std::string* error);

    // LockForProcess with one external-buffer descriptor for each side. The periods that follow
    // run over these buffers.
    HRESULT Lock(const Connection& input, const Connection& output);
    // One APOProcess call: `frames` valid input frames with `flags`, the output offered as
    // invalid. Returns the output connection as the APO left it. Makes no allocation.
    APO_CONNECTION_PROPERTY Process(UINT32 frames, APO_BUFFER_FLAGS flags = BUFFER_VALID);
    HRESULT GetLatency(HNSTIME* latency);
    HRESULT Unlock();
    // Whether the last Lock succeeded and no Unlock followed.
    bool locked() const { return locked_; }

    // Starts the platform's notification thread over the endpoint's clients and store, for Change.
    bool StartChanges(std::shared_ptr<EndpointNotifications> notifications, IPropertyStore* store,
                      std::string* error);
    // Stores the setting and notifies the clients on that thread (see NotificationThread::Deliver).
    HRESULT Change(const Setting& setting, int* clientsNotified);

    IAudioProcessingObject* object() const { return object_.get(); }
    IAudioProcessingObjectRT* realTime() const { return realTime_.get(); }
    IAudioProcessingObjectConfiguration* configuration() const { return configuration_.get(); }

private:
    // Declared before the object so that it outlives it.
    std::unique_ptr<NotificationThread> notificationThread_;
    ComPtr<IAudioProcessingObject> object_;
    ComPtr<IAudioProcessingObjectRT> realTime_;
    ComPtr<IAudioProcessingObjectConfiguration> configuration_;
    float* inputBuffer_ = nullptr;
    float* outputBuffer_ = nullptr;
    bool locked_ = false;
};

}  // namespace lfxhost
