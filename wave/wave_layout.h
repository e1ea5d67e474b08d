// The walk over a wave file's chunks: finds the fmt and data chunks, skips every other chunk with
// its padding, and checks what the chunks declare against what is there. Reads RIFF, RF64 (sizes
// in the ds64 chunk) and Wave64 (chunks named by GUID with 64-bit sizes), only ever forward, so a
// stream can be walked as it comes.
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
    std::uint64_t dataBytes = 0;
    // The data runs to the end of the source: a streaming writer's placeholder size, or a
    // stream's end not known yet.
    bool dataToEnd = false;
    // True when dataBytes was declared by the file (a placeholder is not a declaration).
    bool declared = true;
    // A notice for the user, for example a data chunk declared longer than the file.
    std::string warning;
};

// Walks `source` from its header. Returns false with the reason in `error` when the file is not
// a wave file this reader converts.
bool FindWaveLayout(ByteSource& source, WaveLayout* layout, std::string* error);

}  // namespace wave
