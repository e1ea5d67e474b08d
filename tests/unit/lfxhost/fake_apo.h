// A small LFX APO for testing lfxhost's engine in-process: it copies its input channels to
// its output through a delay of a configurable latency, follows simple format rules, registers
// a notification client with the endpoint enumerator it creates at Initialize, and records what
// the tool did to it.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace fakeapo {

struct Config {
    // Delay of the copy, reported by GetLatency.
    std::uint32_t latencyFrames = 0;
    // The stream start: the output is silent for the object's first frames.
    std::uint32_t startUpFrames = 0;
    // The call of APOProcess (counted from 0) that leaves the output flagged invalid; -1 for none.
    int invalidOutputCall = -1;
    // The call that flags its output BUFFER_SILENT, its buffer still holding the copy; -1 for none.
    int silentOutputCall = -1;
};

// What the tool did, as the last object created saw it.
struct Record {
    UINT32 initializeSize = 0;
    // The value of PKEY_Lfx_MultiOutEnable in the system-effects store at Initialize; ~0u if absent.
    UINT32 multiOutEnableAtInitialize = ~0u;
    bool registeredClient = false;
    APO_CONNECTION_DESCRIPTOR input{};
    APO_CONNECTION_DESCRIPTOR output{};
    UNCOMPRESSEDAUDIOFORMAT inputFormat{};
    UNCOMPRESSEDAUDIOFORMAT outputFormat{};
    std::vector<std::uint32_t> periods;
    // For each notification: the stream position, the value of the changed key read back from the
    // store, and the thread it came on.
    std::vector<std::uint64_t> notificationPositions;
    std::vector<UINT32> notificationValues;
    std::vector<std::thread::id> notificationThreads;
    bool unlocked = false;
    bool destroyed = false;
};

// Resets the configuration and the record; the next object created uses `config`.
void Reset(const Config& config);
const Record& LastRecord();

// The class id the fake answers to, and its DllGetClassObject.
extern const CLSID kClsid;
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace fakeapo
