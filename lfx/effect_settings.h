// The host's settings record and the names of the settings its readers fill.
#pragma once

#include <atomic>
#include <cstdint>

#include "lfx/property_keys.h"
#include "platform/platform.h"

// A setting the real-time thread takes over only while the output is silent: readers store
// `pending`; the chain copies it into `active` in blocks that begin in the hold phase. Both are
// 32-bit words that other threads replace by atomic exchange and the real-time thread reads with
// plain (relaxed) loads.
struct LatchedValue {
    std::atomic<std::uint32_t> pending;
    std::atomic<std::uint32_t> active;

    LatchedValue(std::uint32_t initialPending, std::uint32_t initialActive)
        : pending(initialPending), active(initialActive) {}
    std::uint32_t Active() const { return active.load(std::memory_order_relaxed); }
    void Latch() { active.exchange(pending.load(std::memory_order_relaxed)); }
};

struct EffectSettings {
    LatchedValue sysFxDisabled{0, 0};
    bool component6Suppressed = false;
    LatchedValue multiOutEnable{1, 1};
    LatchedValue stereoOutEnable{1, 1};
    LatchedValue stereoOutSelect{0, 0};
    // Direct values: no active copy; sent to the components whenever the chain latches. Their
    // first value comes from a reader; zero until then.
    std::atomic<std::uint32_t> stereoOutParam5{0};
    std::atomic<std::uint32_t> stereoOutParam2{0};
    std::atomic<std::uint32_t> stereoOutParam3{0};
    std::atomic<std::uint32_t> stereoOutParam4{0};
    LatchedValue component3Enable{0, 0};
    std::atomic<std::uint32_t> component3Param1{0};
};

// The settings the host reads from the property store, one row each in lfx/setting_table.h. The
// chain's stages name them for the readers Initialize runs and the keys a notification routes
// (lfx/chain_stages.h).
enum class SettingId : std::uint8_t {
    None,  // ends a stage's list
    SysFxDisabled,
    PostMixEffect,  // a class id string, read by Initialize alone
    MultiOutEnable,
    StereoOutEnable,
    StereoOutSelect,
    StereoOutParam2,
    StereoOutParam3,
    StereoOutParam4,
    StereoOutParam5,
    Component3Enable,
    Component3Param1,
};

// The setting read from `key`, or SettingId::None for a key that the host does not read.
SettingId SettingOfKey(const PROPERTYKEY& key);
