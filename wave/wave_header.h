// The bytes a written wave file starts with, up to the first sample: the RIFF header, the fmt
// chunk, a fact chunk for formats other than plain PCM, and the data chunk's header. Also the
// size rule that keeps a file inside what the RIFF size field can describe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/wave_format.h"

namespace wave {

// The RIFF size field is 32 bits: the file may hold at most this many bytes after its first 8.
inline constexpr std::uint64_t kRiffSizeLimit = 0xFFFFFFFFu;

// The RIFF size of a file whose header (everything up to the first sample) takes `headerBytes`,
// followed by `dataBytes` of samples and, when that count is odd, the pad byte.
constexpr std::uint64_t RiffSize(std::uint64_t headerBytes, std::uint64_t dataBytes) {
    return headerBytes - 8 + dataBytes + (dataBytes & 1);
}

struct WaveHeader {
    // Large enough for the extensible layout: 12 + 8 + 40 + 12 + 8.
    static constexpr std::size_t kMaxBytes = 80;
    std::uint8_t bytes[kMaxBytes] = {};
    std::size_t size = 0;
};

// The header of a file of `format` (valid, see ValidateFormat) holding `frames` frames, that is
// `dataBytes` bytes of samples. The RIFF size counts the pad byte an odd data size needs.
WaveHeader BuildWaveHeader(const WaveFormat& format, std::uint32_t frames, std::uint32_t dataBytes);

}  // namespace wave
