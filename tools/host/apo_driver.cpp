/*
 * Drives one APO object from creation to release through the three interface pointers that Create
 * fills, so Create has to succeed before the calls on the object. Lock keeps the addresses of the
 * host's buffers and Process hands them out again each period, so the buffers have to live as long
 * as periods run. locked_ links Lock, Unlock and the destructor, so that a lock still held is
 * undone. Each call on the object is made with a ModuleCall naming it in scope.
 */
#include "tools/host/apo_driver.h"

#include <utility>

#include "tools/host/module_call.h"

namespace lfxhost {

ApoDriver::~ApoDriver() {
    // The inner block ends the ModuleCall for the unlock before the one for the release begins.
    if (locked_) {
        const ModuleCall call("UnlockForProcess");
        configuration_->UnlockForProcess();
    }
    const ModuleCall call("Release");
    // Reset here rather than left to the member destructors, which run after `call` has gone. The
    // notification thread is a member, so it is destroyed only after these releases.
    configuration_.Reset();
    realTime_.Reset();
    object_.Reset();
}

// Stops at the first step that fails. Interfaces obtained by then stay in the members until the
// destructor releases them, so a missing real-time interface still leaves object_ set.
bool ApoDriver::Create(GetClassObjectFunction getClassObject, REFCLSID clsid, CreateFailure* failure) {
    const auto failed = [failure](Step step, HRESULT answer) {
        *failure = {step, answer};
        return false;
    };
    const ModuleCall call("object creation (DllGetClassObject, CreateInstance, QueryInterface)");
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, factory.ReceiveVoid());
    // A success with a null pointer is a failure too, and the answer recorded is then that success
    // code.
    if (FAILED(hr) || !factory) return failed(Step::kClassObject, hr);
    hr = factory->CreateInstance(nullptr, IID_IAudioProcessingObject, object_.ReceiveVoid());
    if (FAILED(hr) || !object_) return failed(Step::kCreateInstance, hr);
    hr = object_->QueryInterface(IID_IAudioProcessingObjectRT, realTime_.ReceiveVoid());
    if (FAILED(hr) || !realTime_) return failed(Step::kRealTimeInterface, hr);
    hr = object_->QueryInterface(IID_IAudioProcessingObjectConfiguration, configuration_.ReceiveVoid());
    if (FAILED(hr) || !configuration_) return failed(Step::kConfigurationInterface, hr);
    return true;
}

APOInitSystemEffects ApoDriver::InitRecord(REFCLSID clsid, IPropertyStore* endpointProperties,
                                           IPropertyStore* systemEffects) {
    APOInitSystemEffects init{};
    // The size covers the whole record, not just its APOInit header, because an APO tells by it
    // which record it was given. The store pointers are stored without a reference, so the caller
    // keeps them alive.
    init.APOInit.cbSize = sizeof init;
    init.APOInit.clsid = clsid;
    init.pAPOEndpointProperties = endpointProperties;
    init.pAPOSystemEffectsProperties = systemEffects;
    return init;
}

HRESULT ApoDriver::Initialize(REFCLSID clsid, IPropertyStore* endpointProperties, IPropertyStore* systemEffects) {
    // A local record, valid only until the call returns.
    APOInitSystemEffects init = InitRecord(clsid, endpointProperties, systemEffects);
    const ModuleCall call("Initialize");
    return object_->Initialize(sizeof init, reinterpret_cast<BYTE*>(&init));
}

bool ApoDriver::Negotiate(const UNCOMPRESSEDAUDIOFORMAT& file, DWORD outputMask, RefusedInput refusedInput,
                          NegotiatedFormats* formats, std::string* error) {
    const ModuleCall call("format negotiation (IsInputFormatSupported, IsOutputFormatSupported)");
    return NegotiateFormats(object_.get(), file, outputMask, refusedInput, formats, error);
}

HRESULT ApoDriver::Lock(const Connection& input, const Connection& output) {
    // Remembered before the APO answers; Process takes its addresses from here, not from the
    // descriptors, which live only for this call.
    inputBuffer_ = input.buffer;
    outputBuffer_ = output.buffer;
    // The buffers are the host's own, handed to the APO by address: external buffers.
    const auto descriptor = [](const Connection& connection) {
        APO_CONNECTION_DESCRIPTOR d{};
        d.Type = APO_CONNECTION_BUFFER_TYPE_EXTERNAL;
        d.pBuffer = reinterpret_cast<UINT_PTR>(connection.buffer);
        // The upper limit for the `frames` of each later Process call.
        d.u32MaxFrameCount = connection.maxFrames;
        d.pFormat = connection.format;
        d.u32Signature = APO_CONNECTION_DESCRIPTOR_SIGNATURE;
        return d;
    };
    APO_CONNECTION_DESCRIPTOR in = descriptor(input);
    APO_CONNECTION_DESCRIPTOR out = descriptor(output);
    APO_CONNECTION_DESCRIPTOR* inputs[] = {&in};
    APO_CONNECTION_DESCRIPTOR* outputs[] = {&out};
    const ModuleCall call("LockForProcess");
    const HRESULT hr = configuration_->LockForProcess(1, inputs, 1, outputs);
    // A refused lock leaves this false, and the destructor then makes no unlock call.
    locked_ = SUCCEEDED(hr);
    return hr;
}

APO_CONNECTION_PROPERTY ApoDriver::Process(UINT32 frames, APO_BUFFER_FLAGS flags) {
    APO_CONNECTION_PROPERTY input{};
    input.pBuffer = reinterpret_cast<UINT_PTR>(inputBuffer_);
    input.u32ValidFrameCount = frames;
    input.u32BufferFlags = flags;
    input.u32Signature = APO_CONNECTION_PROPERTY_SIGNATURE;
    APO_CONNECTION_PROPERTY output{};
    output.pBuffer = reinterpret_cast<UINT_PTR>(outputBuffer_);
    // Starts at 0 frames and BUFFER_INVALID, so anything else in the returned record was written
    // by the APO. APOProcess itself returns nothing.
    output.u32ValidFrameCount = 0;
    output.u32BufferFlags = BUFFER_INVALID;
    output.u32Signature = APO_CONNECTION_PROPERTY_SIGNATURE;
    APO_CONNECTION_PROPERTY* inputs[] = {&input};
    APO_CONNECTION_PROPERTY* outputs[] = {&output};
    const ModuleCall call("APOProcess");
    realTime_->APOProcess(1, inputs, 1, outputs);
    return output;
}

HRESULT ApoDriver::GetLatency(HNSTIME* latency) {
    const ModuleCall call("GetLatency");
    return object_->GetLatency(latency);
}

HRESULT ApoDriver::Unlock() {
    // Cleared before the call, so the destructor does not unlock a second time even when this one
    // fails.
    locked_ = false;
    const ModuleCall call("UnlockForProcess");
    return configuration_->UnlockForProcess();
}

bool ApoDriver::StartChanges(std::shared_ptr<EndpointNotifications> notifications, IPropertyStore* store,
                             std::string* error) {
    // Replaces the thread of an earlier call, if there was one.
    notificationThread_ = std::make_unique<NotificationThread>(std::move(notifications), store);
    return notificationThread_->Start(error);
}

HRESULT ApoDriver::Change(const Setting& setting, int* clientsNotified) {
    *clientsNotified = 0;
    // Without an earlier StartChanges there is no thread to deliver on; the count is already 0 by
    // then.
    if (!notificationThread_) return E_UNEXPECTED;
    return notificationThread_->Deliver(setting, clientsNotified);
}

}  // namespace lfxhost
