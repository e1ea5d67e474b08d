#include "lfx/chain_stages.h"

namespace {

// The rows are in component order, so a stage's row is found by its number.
constexpr bool RowsInComponentOrder() {
    for (int n = 1; n <= kComponentCount; ++n)
        if (ComponentNumber(kChainStages[n - 1].stage) != n) return false;
    return true;
}
static_assert(RowsInComponentOrder());

UNCOMPRESSEDAUDIOFORMAT WithLayout(const UNCOMPRESSEDAUDIOFORMAT& format, DWORD mask, DWORD channels) {
    UNCOMPRESSEDAUDIOFORMAT copy = format;
    copy.dwChannelMask = mask;
    copy.dwSamplesPerFrame = channels;
    return copy;
}

// The upmixer makes a layout without low frequency out of a stereo block: four channels for a
// quad output, seven for 7.1, five for every other output, stereo included (its result then goes
// on to the downmixes, which take 5.1).
UNCOMPRESSEDAUDIOFORMAT UpmixTarget(const UNCOMPRESSEDAUDIOFORMAT& output) {
    if (output.dwChannelMask == kLayoutQuad) return WithLayout(output, kLayoutQuad, 4);
    if (output.dwChannelMask == kLayout7Point1) return WithLayout(output, kLayout7Point0, 7);
    return WithLayout(output, kLayout5Point0, 5);
}

}  // namespace

UNCOMPRESSEDAUDIOFORMAT ApplyLayoutRule(LayoutRule rule, const UNCOMPRESSEDAUDIOFORMAT& format) {
    switch (rule) {
        case LayoutRule::Surround: return WithLayout(format, kLayout5Point1, 6);
        case LayoutRule::Stereo: return WithLayout(format, kLayoutStereo, 2);
        case LayoutRule::UpmixTarget: return UpmixTarget(format);
        case LayoutRule::Stream: break;
    }
    return format;
}

bool NamesSetting(const SettingId (&list)[kMaxStageSettings], SettingId setting) {
    if (setting == SettingId::None) return false;  // None only fills the end of a list
    for (SettingId named : list)
        if (named == setting) return true;
    return false;
}
