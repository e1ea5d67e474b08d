// The bytes a written wave file starts with, up to the first sample: the RIFF (or RF64) header, a
// 28-byte reservation that becomes the ds64 chunk of RF64, the fmt chunk, a fact chunk for
// formats other than plain PCM, and the data chunk's header. Also the size rule that says when a
// file no longer fits the 32-bit size fields of RIFF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wave/wave_format.h"

namespace wave {

// The RIFF size field is 32 bits: the file may hold at most this many bytes after its first 8.
inline constexpr std::uint64_t kRiffSizeLimit = 0xFFFFFFFFu;

// What a streaming writer stores in a 32-bit size field it cannot know yet: "read to the end".
inline constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// The RIFF size of a file whose header (everything up to the first sample) takes `headerBytes`,
// followed by `dataBytes` of samples and, when that count is odd, the pad byte.
constexpr std::uint64_t RiffSize(std::uint64_t headerBytes, std::uint64_t dataBytes) {
    return headerBytes - 8 + dataBytes + (dataBytes & 1);
}

struct HeaderPlan {
    // A JUNK chunk of the ds64 chunk's size after the RIFF header, so the file can become RF64
    // by rewriting the header alone, as the EBU's RF64 standard suggests.
    bool reserveDs64 = true;
    // RF64: "RF64" with 0xFFFFFFFF in the 32-bit fields, the real sizes in ds64 (needs
    // reserveDs64).
    bool rf64 = false;
    // Sizes not known yet (a stream): kUnknownSize in the RIFF, fact and data fields.
    bool unknownSizes = false;
    std::uint64_t frames = 0;
    std::uint64_t dataBytes = 0;
};

struct WaveHeader {
    // Large enough for the extensible layout: 12 + 36 + 8 + 40 + 12 + 8.
    static constexpr std::size_t kMaxBytes = 116;
    std::uint8_t bytes[kMaxBytes] = {};
    std::size_t size = 0;
};

// The header of a file of `format` (valid, see ValidateFormat) as `plan` says. The RIFF size
// counts the pad byte an odd data size needs.
WaveHeader BuildWaveHeader(const WaveFormat& format, const HeaderPlan& plan);

// The size of that header; it does not depend on the sizes it stores.
std::size_t WaveHeaderBytes(const WaveFormat& format, bool reserveDs64);

}  // namespace wave
