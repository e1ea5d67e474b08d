#include "tools/host/layout_conversion.h"

namespace lfxhost {
namespace {

constexpr DWORD kFivePointOneSide = 0x60F;
// Front left, right, center, low frequency, back pair and the front pair of center.
constexpr DWORD kSevenPointOneWide = 0xFF;

// Both 5.1 layouts and both 7.1 layouts carry their channels in the same order (speaker
// positions ascend): the side pair takes the back pair's place, the front pair of center the
// side pair's, so the data only changes names.
const LayoutConversion kConversions[] = {
    {KSAUDIO_SPEAKER_MONO, KSAUDIO_SPEAKER_STEREO, {0, 0}, "mono to stereo (both channels the same)"},
    {kFivePointOneSide, KSAUDIO_SPEAKER_5POINT1, {0, 1, 2, 3, 4, 5}, "5.1 side to 5.1 (side pair as back pair)"},
    {kSevenPointOneWide, KSAUDIO_SPEAKER_7POINT1_SURROUND, {0, 1, 2, 3, 4, 5, 6, 7},
     "7.1 wide to 7.1 (front pair of center as side pair)"},
};

struct DefaultMask {
    DWORD channels;
    DWORD mask;
};
const DefaultMask kDefaultMasks[] = {
    {1, KSAUDIO_SPEAKER_MONO},    {2, KSAUDIO_SPEAKER_STEREO},           {4, KSAUDIO_SPEAKER_QUAD},
    {6, KSAUDIO_SPEAKER_5POINT1}, {8, KSAUDIO_SPEAKER_7POINT1_SURROUND},
};

}  // namespace

DWORD EffectiveMask(DWORD mask, DWORD channels) {
    if (mask != 0) return mask;
    for (const DefaultMask& entry : kDefaultMasks) {
        if (entry.channels == channels) return entry.mask;
    }
    return 0;
}

const LayoutConversion* FindLayoutConversion(DWORD mask) {
    for (const LayoutConversion& conversion : kConversions) {
        if (conversion.from == mask) return &conversion;
    }
    return nullptr;
}

std::string DownmixCommand() {
    return "ffmpeg -i IN.wav -ac 2 -c:a pcm_f32le OUT.wav";
}

}  // namespace lfxhost
