// The contract with the six external effect components: class ids, interfaces and slot orders.
// Every component exposes ComponentProcessor and its own control interface.
#pragma once

#include "lfx/planar_block.h"
#include "platform/platform.h"

constexpr int kComponentCount = 6;

extern "C" const CLSID CLSID_Component1;
extern "C" const CLSID CLSID_Component2;
extern "C" const CLSID CLSID_Component3;
extern "C" const CLSID CLSID_Component4;
extern "C" const CLSID CLSID_Component5;
extern "C" const CLSID CLSID_Component6;
extern "C" const IID IID_ComponentProcessor;
extern "C" const IID IID_ComponentControl1;
extern "C" const IID IID_ComponentControl2;
extern "C" const IID IID_ComponentControl3;
extern "C" const IID IID_ComponentControl4;
extern "C" const IID IID_ComponentControl5;
extern "C" const IID IID_ComponentControl6;

// Class id and control interface id of component n (1 to 6).
const CLSID& ComponentClassId(int n);
const IID& ComponentControlId(int n);

struct ComponentProcessor : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;
    virtual HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormats(const UNCOMPRESSEDAUDIOFORMAT* input,
                                                 const UNCOMPRESSEDAUDIOFORMAT* output) = 0;
    // Never called by the host; components answer E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE Reserved(void* unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLatencyFrames(UINT32* frames) = 0;
};

struct ComponentControl1 : IUnknown {};

struct ComponentControl2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetChainState(UINT32 component1Active,
                                                    UINT32 stereoOutSelect) = 0;
};

struct ComponentControl3 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetParam1(UINT32 value) = 0;
};

struct ComponentControl4 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetParam2(float value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam3(UINT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam4(UINT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetComponent1Active(UINT32 active) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam5(UINT32 value) = 0;
};

struct ComponentControl5 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetParam4(UINT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetComponent1Active(UINT32 active) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam5(UINT32 value) = 0;
};

struct ComponentControl6 : IUnknown {};

// Bit of component n (1 to 6) in the host's masks of components.
constexpr std::uint32_t ComponentBit(int n) { return 1u << (n - 1); }

// One component as the host holds it: one reference on each interface, null when absent.
// Written once by Initialize before the component is published (see CLfxApo::componentsPublished).
struct EffectComponent {
    ComponentProcessor* processor;
    IUnknown* control;
};
