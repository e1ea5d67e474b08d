// Endpoint device interfaces for the Linux build.
#pragma once

#include "propsys.h"

// These numbers cross the interface as plain values, so they must stay equal to the Windows ones.
enum EDataFlow { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole { eConsole = 0, eMultimedia = 1, eCommunications = 2 };

// Never called by the module; declared so the records that carry them keep their layout.
struct IMMDevice : IUnknown {};
// Adds no methods, so a holder can only query, AddRef or Release it.
struct IMMDeviceCollection : IUnknown {};

// Implemented by the listener and called by the enumerator. The order of the methods fixes the
// virtual table, so callers and implementers must be built from the same declaration.
struct IMMNotificationClient : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) = 0;
    // On Windows the id is null when no device is left for the role, so implementers check it
    // before reading.
    virtual HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                             LPCWSTR defaultDeviceId) = 0;
    // The key comes by value; an implementation taking a reference would not override this method.
    virtual HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId,
                                                             const PROPERTYKEY key) = 0;
};

// Interfaces handed out through the pointer parameters carry a reference that the caller releases,
// as COM requires.
struct IMMDeviceEnumerator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                         IMMDeviceCollection** devices) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                              IMMDevice** endpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) = 0;
    // Pair it with the unregister call, using the same pointer, before the client is destroyed.
    virtual HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(
        IMMNotificationClient* client) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(
        IMMNotificationClient* client) = 0;
};

// `extern` matters because a namespace-scope const is otherwise private to its file; each needs
// one definition.
extern "C" const CLSID CLSID_MMDeviceEnumerator;
extern "C" const IID IID_IMMDeviceEnumerator;
extern "C" const IID IID_IMMNotificationClient;
extern "C" const PROPERTYKEY PKEY_AudioEndpoint_Disable_SysFx;
