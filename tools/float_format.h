// The format record of 32-bit float audio as the audio engine hands it over: 4-byte containers
// with 32 valid bits. Header-only, so that tests of any library can build the same records
// without linking the tool.
#pragma once

#include "platform/platform.h"

namespace lfxhost {

// The channel count is stated apart from the mask: most callers pass one channel per speaker,
// but records where the two disagree (a mask of 0, more channels than mask bits) are valid too.
inline UNCOMPRESSEDAUDIOFORMAT FloatFormat(DWORD channels, DWORD mask, FLOAT32 framesPerSecond) {
    UNCOMPRESSEDAUDIOFORMAT result{};
    result.guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    result.dwSamplesPerFrame = channels;
    result.dwBytesPerSampleContainer = 4;
    result.dwValidBitsPerSample = 32;
    result.fFramesPerSecond = framesPerSecond;
    result.dwChannelMask = mask;
    return result;
}

}  // namespace lfxhost
