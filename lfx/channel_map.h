// Channel layout helpers used at lock time and by format negotiation.
#pragma once

#include "lfx/planar_block.h"
#include "platform/platform.h"

// Fills a zero channel mask from the channel count: 1 -> front center, 2 -> stereo, 5 or 6 -> 5.1,
// 7 or 8 -> 7.1; any other count keeps mask 0.
void ApplyDefaultChannelMask(UNCOMPRESSEDAUDIOFORMAT* format);

// Maps interleaved channels 0 to 8 to slots: channel c takes the c-th set bit of the mask. A 5.1
// layout with side speakers and no back pair is carried in the back slots.
void BuildChannelMap(const UNCOMPRESSEDAUDIOFORMAT& format, ChannelMap* map);
