// The endpoint effect slots a package can put an LFX APO in: the FX\0 property key that names the
// APO's class there. The table lists only slots whose APO the audio engine initializes with the
// 56-byte APOInitSystemEffects record, the only one an LFX APO's Initialize takes; that is the
// local-effect slot alone (docs/installing.md, "Which endpoint slot").
#pragma once

#include <string>
#include <string_view>

namespace lfxhost::inf {

struct EffectSlot {
    const char* name;   // as --slot takes it
    const char* token;  // the property key's identifier in inf_identifiers
};

// The slot named `name`, or null.
const EffectSlot* FindEffectSlot(std::string_view name);

// The slot a package gets when none is named.
const EffectSlot& DefaultEffectSlot();

// The names of all slots, for messages, joined by ", ".
std::string EffectSlotNames();

}  // namespace lfxhost::inf
