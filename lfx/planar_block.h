// The planar work block shared by the host and the external effect components. Its layout is part
// of the components' contract: little-endian, 8-byte pointers, 160 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kSpeakerPositionCount = 18;
constexpr std::uint32_t kSlotCount = 9;
constexpr std::uint32_t kMaxBlockFrames = 1024;

// Speaker position of each of the nine slots. Back center (8) takes the last slot, after the side
// pair; the other nine positions have no slot and are never carried.
inline constexpr std::int32_t SpeakerSlotPositions[kSlotCount] = {0, 1, 2, 3, 4, 5, 9, 10, 8};

// The channel layouts the host names, as masks of speaker positions (bit n is position n).
constexpr std::uint32_t kLayoutMono = 0x4;         // FC
constexpr std::uint32_t kLayoutStereo = 0x3;       // FL+FR
constexpr std::uint32_t kLayoutQuad = 0x33;        // FL+FR+BL+BR (51)
constexpr std::uint32_t kLayout5Point0 = 0x37;     // FL+FR+FC+BL+BR (55)
constexpr std::uint32_t kLayout5Point1 = 0x3F;     // FL+FR+FC+LFE+BL+BR (63): every position up to BR
constexpr std::uint32_t kLayoutSurround = 0x107;   // FL+FR+FC+BC (263)
constexpr std::uint32_t kLayout7Point0 = 0x637;    // FL+FR+FC+BL+BR+SL+SR (1591)
constexpr std::uint32_t kLayout7Point1 = 0x63F;    // FL+FR+FC+LFE+BL+BR+SL+SR (1599)

struct PlanarBlock {
    std::uint32_t presentMask;  // speaker-position bits of the channels that carry signal
    std::uint32_t sampleRate;   // frames per second of the stream
    float* channels[kSpeakerPositionCount];  // by speaker position; null where there is no slot
    std::uint32_t frameCount;   // valid frames in each channel buffer, 0 to kMaxBlockFrames
    std::uint32_t fill;         // zero
};

static_assert(sizeof(void*) == 8, "the block layout assumes 8-byte pointers");
static_assert(offsetof(PlanarBlock, presentMask) == 0);
static_assert(offsetof(PlanarBlock, sampleRate) == 4);
static_assert(offsetof(PlanarBlock, channels) == 8);
static_assert(offsetof(PlanarBlock, frameCount) == 152);
static_assert(offsetof(PlanarBlock, fill) == 156);
static_assert(sizeof(PlanarBlock) == 160);

// Entry c: the slot that interleaved channel c goes to (input) or comes from (output), or -1.
struct ChannelMap {
    std::int32_t slot[kSlotCount];
};
