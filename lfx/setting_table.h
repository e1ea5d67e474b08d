// The settings table: one row per endpoint property the effect host reads. Everything else is
// derived from it or checked against it by a test: the readers, the latch in the hold, the tool's
// setting names and the settings table in docs/settings.md. The chain's stages name the settings
// they read by SettingId (lfx/chain_stages.h), in orders the components rely on.
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>

#include "lfx/effect_settings.h"
#include "lfx/property_keys.h"
#include "platform/platform.h"

// What a reader stores when the key is absent, of another type, or the read failed.
enum class Fallback { StoreZero, KeepValue };

// What a reader does after storing the value it read.
enum class ReadRule {
    AsStored,
    // With only one of the two downmixes installed, the stage selects it whatever the store says.
    InstalledDownmixWins,
    // A class id string compared with CLSID_KnownPostMixEffect, once, by Initialize
    // (CLfxApo::ReadPostMixEffect); it sets a flag, not a word.
    PostMixEffectClass,
};

// The word a reader stores into: the pending half of a latched setting, or a direct value.
struct SettingTarget {
    LatchedValue EffectSettings::*latched;
    std::atomic<std::uint32_t> EffectSettings::*direct;

    std::atomic<std::uint32_t>* In(EffectSettings& settings) const {
        return latched != nullptr ? &(settings.*latched).pending : &(settings.*direct);
    }
};

constexpr SettingTarget Pending(LatchedValue EffectSettings::*latched) { return {latched, nullptr}; }
constexpr SettingTarget Direct(std::atomic<std::uint32_t> EffectSettings::*direct) { return {nullptr, direct}; }
constexpr SettingTarget NoWord() { return {nullptr, nullptr}; }

struct SettingRow {
    SettingId id;
    const char* name;  // as the key is spelled in code, in lfxhost's --set and in the docs
    const PROPERTYKEY* key;
    VARTYPE type;
    SettingTarget target;
    Fallback fallback;
    ReadRule rule;
    std::uint32_t initial;  // the target's value before the first read
    const char* readBy;     // what acts on the value
    const char* values;     // the values the host reads, and what any other value acts as
    // The values that mean what `values` says, as the 32-bit word read (a signed one for the
    // tenths of parameter 2), and what any other value acts as; null when every value has its
    // meaning. For the parameters these are the reference components' ranges.
    std::int64_t low = 0;
    std::int64_t high = 0xFFFFFFFF;
    bool isSigned = false;
    const char* outside = nullptr;

    // A latched setting takes effect only in the hold; a direct one is sent to the components there.
    bool Latches() const { return target.latched != nullptr; }
};

// Every setting is read from the system-effects store. The order is the latch's order.
// clang-format off
inline constexpr SettingRow kSettingTable[] = {
    {SettingId::SysFxDisabled, "PKEY_AudioEndpoint_Disable_SysFx", &PKEY_AudioEndpoint_Disable_SysFx, VT_UI4,
     Pending(&EffectSettings::sysFxDisabled), Fallback::StoreZero, ReadRule::AsStored, 0,
     "every stage",
     "0: effects on; any other value bypasses every component"},
    {SettingId::PostMixEffect, "PKEY_FX_PostMixEffectClsid", &PKEY_FX_PostMixEffectClsid, VT_LPWSTR,
     NoWord(), Fallback::StoreZero, ReadRule::PostMixEffectClass, 0,
     "limiter (6), at Initialize only",
     "a class id; CLSID_KnownPostMixEffect suppresses component 6, anything else does not"},
    {SettingId::MultiOutEnable, "PKEY_Lfx_MultiOutEnable", &PKEY_Lfx_MultiOutEnable, VT_UI4,
     Pending(&EffectSettings::multiOutEnable), Fallback::StoreZero, ReadRule::AsStored, 1,
     "upmixer (1) for outputs other than stereo",
     "0: off; any other value on"},
    {SettingId::StereoOutEnable, "PKEY_Lfx_StereoOutEnable", &PKEY_Lfx_StereoOutEnable, VT_UI4,
     Pending(&EffectSettings::stereoOutEnable), Fallback::StoreZero, ReadRule::AsStored, 1,
     "upmixer (1) for a stereo output; loudness (2) and the downmix stage (4, 5)",
     "0: off; any other value on"},
    {SettingId::StereoOutSelect, "PKEY_Lfx_StereoOutSelect", &PKEY_Lfx_StereoOutSelect, VT_UI4,
     Pending(&EffectSettings::stereoOutSelect), Fallback::StoreZero, ReadRule::InstalledDownmixWins, 0,
     "loudness (2) and the downmix stage (4, 5)",
     "0: headphone downmix (4); 1: speaker downmix (5); any other value neither. With one of the two installed, that one",
     0, 1, false, "selects neither downmix"},
    {SettingId::StereoOutParam2, "PKEY_Lfx_StereoOutParam2", &PKEY_Lfx_StereoOutParam2, VT_UI4,
     Direct(&EffectSettings::stereoOutParam2), Fallback::KeepValue, ReadRule::AsStored, 0,
     "headphone downmix (4)",
     "tenths of a dB, the headphone crossfeed's feed level below the direct sound, sent as a float",
     10, 240, true, "0 and below select 45 (4.5 dB); 1 to 9 act as 10; above 240 acts as 240"},
    {SettingId::StereoOutParam3, "PKEY_Lfx_StereoOutParam3", &PKEY_Lfx_StereoOutParam3, VT_UI4,
     Direct(&EffectSettings::stereoOutParam3), Fallback::KeepValue, ReadRule::AsStored, 0,
     "headphone downmix (4)",
     "the headphone crossfeed's cut-off in Hz",
     300, 2000, false, "0 selects 700 Hz; 1 to 299 act as 300; above 2000 acts as 2000"},
    {SettingId::StereoOutParam4, "PKEY_Lfx_StereoOutParam4", &PKEY_Lfx_StereoOutParam4, VT_UI4,
     Direct(&EffectSettings::stereoOutParam4), Fallback::KeepValue, ReadRule::AsStored, 0,
     "downmix stage (4, 5)",
     "percent: the headphone crossfeed amount (4), the speaker widening (5)",
     0, 100, false, "above 100 acts as 100"},
    {SettingId::StereoOutParam5, "PKEY_Lfx_StereoOutParam5", &PKEY_Lfx_StereoOutParam5, VT_UI4,
     Direct(&EffectSettings::stereoOutParam5), Fallback::StoreZero, ReadRule::AsStored, 0,
     "downmix stage (4, 5)",
     "percent of the low-frequency channel mixed into both sides",
     0, 100, false, "above 100 acts as 100"},
    {SettingId::Component3Enable, "PKEY_Lfx_Component3Enable", &PKEY_Lfx_Component3Enable, VT_UI4,
     Pending(&EffectSettings::component3Enable), Fallback::StoreZero, ReadRule::AsStored, 0,
     "dialog (3)",
     "0: off; any other value on"},
    {SettingId::Component3Param1, "PKEY_Lfx_Component3Param1", &PKEY_Lfx_Component3Param1, VT_UI4,
     Direct(&EffectSettings::component3Param1), Fallback::KeepValue, ReadRule::AsStored, 0,
     "dialog (3)",
     "the dialog boost in whole dB",
     0, 12, false, "above 12 acts as 12"},
};
// clang-format on

inline constexpr std::size_t kSettingCount = std::size(kSettingTable);

// The row of a setting, or null for SettingId::None.
const SettingRow* SettingRowOf(SettingId setting);
// The row whose key is `key`, or null.
const SettingRow* SettingRowOfKey(const PROPERTYKEY& key);
