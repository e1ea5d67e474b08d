// An instance creator for the class object and class table tests: it makes small objects that,
// like the module's real objects, hold one module lock while they live, and it records how it
// was called.
#pragma once

#include <atomic>

#include "platform/platform.h"

struct FakeInstanceRecord {
    std::atomic<int> calls{0};
    IUnknown* lastOuter = nullptr;
    std::atomic<int> liveObjects{0};
    // When a failure, CreateFakeInstance returns it and creates nothing.
    HRESULT result = S_OK;
};

extern FakeInstanceRecord fakeInstances;

void ResetFakeInstances();

// Answers IUnknown only; any other IID gives E_NOINTERFACE with nothing left behind.
HRESULT CreateFakeInstance(IUnknown* outer, REFIID riid, void** ppv);
