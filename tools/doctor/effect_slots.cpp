/*
 * Maps an endpoint's raw effect store values to labelled slots and answers questions about them.
 * ReadSlots walks the row table and yields one slot per row in table order, with class ids in
 * upper case; Find, First and Names then search that result. The two helpers at the end convert
 * property store data to the same forms, so a switch or a key read through either route can be
 * compared.
 */
#include "tools/doctor/effect_slots.h"

#include <cstdio>

#include "tools/audio_format.h"

namespace lfxhost::doctor {
namespace {

// The composite forms and the modes keys came with Windows 8.1 and Windows 10 1803; every one of
// them but the offload key shadows a local effect (the offload key has streams of its own).
const std::vector<SlotRow> kRows = {
    {"LFX", "lfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1", false, true, false},
    {"GFX", "gfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},2", false, true, false},
    {"SFX", "sfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5", false, true, true},
    {"MFX", "mfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},6", false, true, true},
    {"EFX", "efx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},7", false, true, true},
    {"composite SFX", "composite_sfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},13", true, true, true},
    {"composite MFX", "composite_mfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},14", true, true, true},
    {"composite EFX", "composite_efx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},15", true, true, true},
    {"offload SFX", "composite_offload_sfx", "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},19", true, true, false},
    {"SFX modes", "sfx_modes", "{d3993a3f-99c2-4402-b5ec-a92a0367664b},5", true, false, false},
    {"MFX modes", "mfx_modes", "{d3993a3f-99c2-4402-b5ec-a92a0367664b},6", true, false, false},
    {"EFX modes", "efx_modes", "{d3993a3f-99c2-4402-b5ec-a92a0367664b},7", true, false, false},
};

// Accepts a single string or a string list whatever the row expects, and drops empty strings. Any
// other registry type yields an empty list, just like a missing value.
std::vector<std::string> Texts(const RegistryValue& value) {
    std::vector<std::string> texts;
    if (value.type == RegistryValue::Type::kString && !value.text.empty()) texts.push_back(Upper(value.text));
    if (value.type == RegistryValue::Type::kMultiString)
        for (const std::string& text : value.strings)
            if (!text.empty()) texts.push_back(Upper(text));
    return texts;
}

}  // namespace

const std::vector<SlotRow>& SlotRows() { return kRows; }

const Slot& EffectSlots::Find(const char* label) const {
    for (const Slot& slot : slots)
        if (std::string(slot.row->label) == label) return slot;
    // An unknown label gets a shared empty slot instead of a null, so callers such as First can
    // read `values` without a check. Being static, it stays valid after the return.
    static const Slot kNone;
    return kNone;
}

std::string EffectSlots::First(const char* label) const {
    const Slot& slot = Find(label);
    return slot.values.empty() ? std::string() : slot.values.front();
}

// Looks only at effect rows, so a processing mode id never counts as a class. On a match `where`,
// if given, receives the label of the first slot in table order; without one it is left untouched.
bool EffectSlots::Names(const std::string& clsid, std::string* where) const {
    for (const Slot& slot : slots) {
        if (!slot.row->isEffect) continue;
        for (const std::string& value : slot.values) {
            // The slot values are already upper case, so raising `clsid` lets the caller pass
            // either case.
            if (value != Upper(clsid)) continue;
            if (where != nullptr) *where = slot.row->label;
            return true;
        }
    }
    return false;
}

EffectSlots ReadSlots(const EndpointFacts& endpoint) {
    EffectSlots result;
    for (const SlotRow& row : kRows) {
        // The slot points into the static row table, so copies of it stay valid. It is added even
        // when the store lacks the value, which lets reports show the gap.
        Slot slot{&row, {}};
        const auto found = endpoint.fx.find(row.valueName);
        if (found != endpoint.fx.end()) slot.values = Texts(found->second);
        result.slots.push_back(slot);
    }
    const auto sysFx = endpoint.fx.find(kDisableSysFxName);
    // A value of another type leaves the switch unset, so it reads as absent and not as 0.
    if (sysFx != endpoint.fx.end() && sysFx->second.type == RegistryValue::Type::kDword)
        result.fxSwitch = SwitchValue{sysFx->second.number, "REG_DWORD"};
    result.endpointSwitch = endpoint.endpointSwitch;
    return result;
}

// A VT_UI4 keeps its number, so 2 stays 2, while a BOOL is reduced to 0 or 1. Every other type,
// including the VT_EMPTY of a missing property, gives no switch.
std::optional<SwitchValue> SwitchFromVariant(const PROPVARIANT& value) {
    if (value.vt == VT_UI4) return SwitchValue{static_cast<std::uint32_t>(value.ulVal), "VT_UI4"};
    // VARIANT_TRUE is -1; any other nonzero BOOL reads as true too.
    if (value.vt == VT_BOOL) return SwitchValue{value.boolVal != 0 ? 1u : 0u, "VT_BOOL"};
    return std::nullopt;
}

// Builds the spelling used by the row table: a braced GUID in lower case, a comma and the decimal
// pid. The SFX key, with pid 5, becomes "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5".
std::string ValueName(const PROPERTYKEY& key) {
    return Lower(GuidText(key.fmtid)) + "," + std::to_string(key.pid);
}

}  // namespace lfxhost::doctor
