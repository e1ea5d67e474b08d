#include "lfx/channel_map.h"

namespace {

// Slot of a speaker position, or -1 for the nine positions without one.
std::int32_t SlotOfPosition(std::uint32_t position) {
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (SpeakerSlotPositions[s] == static_cast<std::int32_t>(position)) return static_cast<std::int32_t>(s);
    return -1;
}

constexpr std::int32_t kSideLeftSlot = 6;
constexpr std::int32_t kSideRightSlot = 7;
constexpr std::int32_t kBackLeftSlot = 4;
constexpr std::int32_t kBackRightSlot = 5;

}  // namespace

void ApplyDefaultChannelMask(UNCOMPRESSEDAUDIOFORMAT* format) {
    if (format->dwChannelMask != 0) return;
    switch (format->dwSamplesPerFrame) {
        case 1: format->dwChannelMask = kLayoutMono; break;
        case 2: format->dwChannelMask = kLayoutStereo; break;
        case 5:
        case 6: format->dwChannelMask = kLayout5Point1; break;
        case 7:
        case 8: format->dwChannelMask = kLayout7Point1; break;
        default: break;
    }
}

void BuildChannelMap(const UNCOMPRESSEDAUDIOFORMAT& format, ChannelMap* map) {
    for (auto& entry : map->slot) entry = -1;
    const DWORD mask = format.dwChannelMask;
    std::uint32_t channel = 0;
    for (std::uint32_t bit = 0; bit < kSpeakerPositionCount; ++bit) {
        if (channel >= format.dwSamplesPerFrame || channel >= kSlotCount) break;
        if ((mask & (1u << bit)) == 0) continue;
        map->slot[channel] = SlotOfPosition(bit);  // a bit without a slot is used up all the same
        ++channel;
    }
    // Front pair, center and side pair without the back pair: carry the sides in the back slots,
    // so the chain and the components see the usual 5.1 layout.
    const bool sideLayout = ((mask & 0x607) | 0x8) == 0x60F;
    const bool hasBackLayout = (mask & kLayout5Point0) == kLayout5Point0;
    if (sideLayout && !hasBackLayout) {
        for (auto& entry : map->slot)
            if (entry == kSideLeftSlot) entry = kBackLeftSlot;
        for (auto& entry : map->slot)
            if (entry == kSideRightSlot) entry = kBackRightSlot;
    }
}
