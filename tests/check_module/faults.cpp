/*
 * Turns the LFX_CHECK_MODULE_FAULT environment variable into a Fault, and a Fault back into its
 * name, by searching one table. CurrentFault keeps no result between calls, so each call sees the
 * variable as it is then. A missing, unknown or overlong name selects no fault, so a misspelled
 * one passes unnoticed.
 */
#include "tests/check_module/faults.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/platform.h"

namespace checkmodule {
namespace {

struct NamedFault {
    Fault fault;
    const char* name;
};

// Both lookups stop at the first match, so names and faults must each be unique here. A fault
// without an entry cannot be selected by name.
const NamedFault kFaults[] = {
    {Fault::None, "none"},
    {Fault::AggregationAccepted, "aggregation-accepted"},
    {Fault::UnknownInterfaceLeftSet, "unknown-interface-left-set"},
    {Fault::ReferenceLeak, "reference-leak"},
    {Fault::WrongClassId, "wrong-class-id"},
    {Fault::AnyInitializeSize, "any-initialize-size"},
    {Fault::LockBeforeInitialize, "lock-before-initialize"},
    {Fault::UnhelpfulSuggestion, "unhelpful-suggestion"},
    {Fault::OddFormatCode, "odd-format-code"},
    {Fault::AcceptedMaskChanged, "accepted-mask-changed"},
    {Fault::AcceptedRateChanged, "accepted-rate-changed"},
    {Fault::SecondLockAccepted, "second-lock-accepted"},
    {Fault::OverlapAccepted, "overlap-accepted"},
    {Fault::LockLeak, "lock-leak"},
    {Fault::WrongFrameCount, "wrong-frame-count"},
    {Fault::OutputNotWritten, "output-not-written"},
    {Fault::PastTheEnd, "past-the-end"},
    {Fault::MxcsrChanged, "mxcsr-changed"},
    {Fault::StickyNan, "sticky-nan"},
    {Fault::SilentAfterBadInput, "silent-after-bad-input"},
    {Fault::RealTimeAllocation, "real-time-allocation"},
    {Fault::RealTimeLock, "real-time-lock"},
    {Fault::Slow, "slow"},
    {Fault::Sluggish, "sluggish"},
    {Fault::LatencyUnderstated, "latency-understated"},
    {Fault::LatencyOverstated, "latency-overstated"},
    {Fault::LatencyDrift, "latency-drift"},
    {Fault::ModuleLockLeak, "module-lock-leak"},
    {Fault::NotificationPoisons, "notification-poisons"},
    {Fault::ObjectLeak, "object-leak"},
    {Fault::CrashOnEightChannels, "crash-on-eight-channels"},
    {Fault::AbortOnEightChannels, "abort-on-eight-channels"},
    {Fault::StackOverflowOnEightChannels, "stack-overflow-on-eight-channels"},
    {Fault::HangOnSixChannels, "hang-on-six-channels"},
    {Fault::InitializeFlushToZero, "initialize-flush-to-zero"},
    {Fault::TouchingRefused, "touching-refused"},
    {Fault::AggregationMiscounted, "aggregation-miscounted"},
    {Fault::EmptyPeriodWritten, "empty-period-written"},
    {Fault::EmptyPeriodSilent, "empty-period-silent"},
};

}  // namespace

// The match is exact, with case and spaces counting: "slow" is found, "Slow" gives Fault::None.
Fault CurrentFault() {
    char value[64] = {};
#ifdef _WIN32
    // The process environment itself, not the C runtime's copy, so a caller's
    // SetEnvironmentVariable is seen at once.
    const DWORD length = GetEnvironmentVariableA("LFX_CHECK_MODULE_FAULT", value, sizeof value);
    // On success the length leaves out the terminator, so at most 63. When the buffer is too small
    // it is the size needed, 65 for 64 characters, which this test catches.
    if (length == 0 || length >= sizeof value) return Fault::None;
#else
    const char* text = std::getenv("LFX_CHECK_MODULE_FAULT");
    // The length is checked before the copy: 63 characters and the terminator just fill the
    // buffer.
    if (text == nullptr || std::strlen(text) >= sizeof value) return Fault::None;
    std::strcpy(value, text);
#endif
    for (const NamedFault& named : kFaults) {
        if (std::strcmp(named.name, value) == 0) return named.fault;
    }
    return Fault::None;
}

// Returns a string literal from the table, so the pointer stays valid and must not be freed.
const char* FaultName(Fault fault) {
    for (const NamedFault& named : kFaults) {
        if (named.fault == fault) return named.name;
    }
    return "none";
}

}  // namespace checkmodule
