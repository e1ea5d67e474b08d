// The channel conversions the tool makes when an APO refuses a file's layout, as the audio
// engine's own converters would: mono to stereo, 5.1 on side speakers to 5.1, and 7.1 wide to
// 7.1. Each is a table of the file channel that feeds every converted channel.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace lfxhost {

struct LayoutConversion {
    DWORD from;
    DWORD to;
    // For each channel of `to`, the channel of `from` it carries.
    std::vector<int> sources;
    // For the summary, for example "mono to stereo (both channels the same)".
    const char* text;
};

// The mask a file means: its own, or the usual one for its channel count when it has none.
DWORD EffectiveMask(DWORD mask, DWORD channels);

// The conversion from `mask`, or null when the tool has none for it.
const LayoutConversion* FindLayoutConversion(DWORD mask);

// The one command that turns a file of any layout into stereo, which every LFX APO takes.
std::string DownmixCommand();

}  // namespace lfxhost
