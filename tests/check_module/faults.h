// The faults the check module can be built to show, one per switch. The fault is chosen by the
// environment variable LFX_CHECK_MODULE_FAULT, read whenever the module creates an object, so
// that one loaded module can show each fault in turn.
#pragma once

namespace checkmodule {

enum class Fault {
    None,
    AggregationAccepted,      // CreateInstance ignores the outer object
    UnknownInterfaceLeftSet,  // QueryInterface for an unknown interface leaves *ppv as it was
    ReferenceLeak,            // QueryInterface for IAudioProcessingObjectRT adds two references
    WrongClassId,             // the registration record names another class
    AnyInitializeSize,        // Initialize takes any size
    LockBeforeInitialize,     // LockForProcess works before Initialize
    UnhelpfulSuggestion,      // PCM is answered with a float suggestion at a rate it refuses
    OddFormatCode,            // unsupported formats are answered with E_FAIL
    AcceptedMaskChanged,      // float with mask 0 is answered S_OK with a mask filled in
    AcceptedRateChanged,      // float at 44100 Hz is answered S_OK with 48000 Hz
    SecondLockAccepted,       // LockForProcess while locked succeeds
    OverlapAccepted,          // overlapping buffers are accepted
    LockLeak,                 // every LockForProcess keeps 16 KB
    WrongFrameCount,          // the output gets one frame less than the input
    OutputNotWritten,         // frames beyond the first 100 are not written
    PastTheEnd,               // a full period writes one sample past the output buffer
    MxcsrChanged,             // APOProcess sets flush-to-zero and leaves it set
    StickyNan,                // once the input held NaN, the output is NaN for ever
    SilentAfterBadInput,      // once the input held NaN or infinity, the output is silent for ever
    RealTimeAllocation,       // APOProcess allocates and frees a block
    RealTimeLock,             // APOProcess enters a critical section
    Slow,                     // APOProcess takes longer than a 10 ms period
    Sluggish,                 // APOProcess takes a fifth of a 10 ms period
    LatencyUnderstated,       // GetLatency reports 0 for a 32-frame delay
    LatencyOverstated,        // GetLatency reports 64 frames for a 32-frame delay
    LatencyDrift,             // GetLatency grows with every call
    ModuleLockLeak,           // DllCanUnloadNow answers S_FALSE with nothing alive
    NotificationPoisons,      // a property change makes the output NaN
    ObjectLeak,               // every Initialize keeps 256 KB
    CrashOnEightChannels,     // APOProcess writes through a null pointer on 8 channels
    AbortOnEightChannels,     // APOProcess calls abort on 8 channels
    StackOverflowOnEightChannels,  // APOProcess recurses without end on 8 channels
    HangOnSixChannels,        // LockForProcess never returns for 6-channel formats
    InitializeFlushToZero,    // Initialize leaves flush-to-zero set in MXCSR
    TouchingRefused,          // buffers that touch are refused as overlapping
    AggregationMiscounted,    // aggregation with IUnknown hands out interfaces counted on the inner object
    EmptyPeriodWritten,       // a valid period of 0 frames writes the output's first sample
    EmptyPeriodSilent,        // a valid period of 0 frames is answered BUFFER_SILENT
};

// The fault named by the environment variable now; Fault::None when it is unset or unknown.
Fault CurrentFault();

// The names the variable takes, for the tests.
const char* FaultName(Fault fault);

}  // namespace checkmodule
