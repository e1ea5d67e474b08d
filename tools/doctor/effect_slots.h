// The effect slots of an endpoint's FxProperties: one table row per property key the doctor
// reads (the single and composite effect class ids, the processing modes), read into the slots'
// values; and the enhancements switch, Disable_SysFx, from either store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

struct SlotRow {
    const char* label;      // "LFX", "SFX modes": as the report shows it
    const char* jsonName;   // "lfx", "sfx_modes"
    const char* valueName;  // the FxProperties value name, lower case
    bool multi;             // a REG_MULTI_SZ
    bool isEffect;          // holds class ids (not processing modes)
    bool shadowsLfx;        // Windows ignores LFX and GFX when it is set
};

const std::vector<SlotRow>& SlotRows();

// The value of one slot: its texts (one for a single key), upper case for class ids.
struct Slot {
    const SlotRow* row = nullptr;
    std::vector<std::string> values;
};

struct EffectSlots {
    std::vector<Slot> slots;  // one per row, in table order
    // Disable_SysFx: in FxProperties, and in the endpoint's property store.
    std::optional<SwitchValue> fxSwitch;
    std::optional<SwitchValue> endpointSwitch;

    const Slot& Find(const char* label) const;
    // The first value of the slot, or "".
    std::string First(const char* label) const;
    // Whether any effect slot holds `clsid`; the label of the first that does in `where`.
    bool Names(const std::string& clsid, std::string* where = nullptr) const;
};

inline constexpr const char* kFxKeySet = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d}";
inline constexpr const char* kDisableSysFxName = "{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";

EffectSlots ReadSlots(const EndpointFacts& endpoint);

// Disable_SysFx from a property store's answer: VT_UI4 as documented now, VT_BOOL as the first
// documentation had it (VARIANT_TRUE: disabled). Nothing for another type or VT_EMPTY.
std::optional<SwitchValue> SwitchFromVariant(const PROPVARIANT& value);

// "{fmtid},pid" in lower case, the way FxProperties names a property key.
std::string ValueName(const PROPERTYKEY& key);

}  // namespace lfxhost::doctor
