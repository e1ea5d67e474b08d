#include "tools/inf/effect_slot.h"

namespace lfxhost::inf {
namespace {

// The stream, mode and endpoint slots (PKEY_FX_StreamEffectClsid, ..ModeEffectClsid,
// ..EndpointEffectClsid and their composite forms) are missing on purpose: their APOs are
// initialized with APOInitSystemEffects2, which an LFX APO refuses, so it would never run there.
// The global slot (PKEY_FX_PostMixEffectClsid) gets the 56-byte record too, but its APO runs once
// on the device's mix, outside format negotiation, in place of the driver's own global effect:
// not where an LFX APO is meant to run.
const EffectSlot kSlots[] = {
    {"lfx", "PKEY_FX_PreMixEffectClsid"},
};

}  // namespace

const EffectSlot* FindEffectSlot(std::string_view name) {
    for (const EffectSlot& slot : kSlots) {
        if (name == slot.name) return &slot;
    }
    return nullptr;
}

const EffectSlot& DefaultEffectSlot() { return kSlots[0]; }

std::string EffectSlotNames() {
    std::string names;
    for (const EffectSlot& slot : kSlots) names += (names.empty() ? "" : ", ") + std::string(slot.name);
    return names;
}

}  // namespace lfxhost::inf
