// The walk over a wave file's chunks: finds the fmt and data chunks, skips every other chunk with
// its pad byte, and checks that what the chunks declare is really there.
#pragma once

#include <cstdint>
#include <string>

#include "wave/byte_source.h"
#include "wave/wave_format.h"

namespace wave {

struct WaveLayout {
    WaveFormat format;
    // Byte offset of the first sample and byte count of the data chunk.
    std::uint64_t dataOffset = 0;
    std::uint32_t dataBytes = 0;
};

// Walks `source` from its RIFF header. Returns false with the reason in `error` when the file is
// not a wave file this reader converts.
bool FindWaveLayout(ByteSource& source, WaveLayout* layout, std::string* error);

}  // namespace wave
