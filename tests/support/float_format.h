// Format records for 32-bit float audio as the audio engine hands them over: 4-byte containers
// with 32 valid bits, the given channel mask and frame rate. The record is the tool's own
// (tools/float_format.h), so tests and tool build the same bytes.
#pragma once

#include <bit>

#include "platform/platform.h"
#include "tools/float_format.h"

namespace test_support {

// A float format whose channel count is stated apart from the mask, for records where the two
// disagree on purpose (a mask of 0, or more channels than mask bits).
inline UNCOMPRESSEDAUDIOFORMAT FloatFormatWithChannels(DWORD channels, DWORD mask, FLOAT32 rate) {
    return lfxhost::FloatFormat(channels, mask, rate);
}

// A float format with one channel for each speaker in the mask.
inline UNCOMPRESSEDAUDIOFORMAT FloatFormat(DWORD mask, FLOAT32 rate) {
    return FloatFormatWithChannels(static_cast<DWORD>(std::popcount(mask)), mask, rate);
}

}  // namespace test_support
