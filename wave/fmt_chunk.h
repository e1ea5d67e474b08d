// The "fmt " chunk: its parsing with field-by-field error texts for the reader, and its layout
// for the writer. The three layouts are WAVEFORMAT with bits (16 bytes), WAVEFORMATEX (18 bytes,
// with the extension size) and WAVEFORMATEXTENSIBLE (40 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "wave/wave_format.h"

namespace wave {

inline constexpr std::uint16_t kFormatTagPcm = 0x0001;
inline constexpr std::uint16_t kFormatTagIeeeFloat = 0x0003;
inline constexpr std::uint16_t kFormatTagALaw = 0x0006;
inline constexpr std::uint16_t kFormatTagMuLaw = 0x0007;
inline constexpr std::uint16_t kFormatTagExtensible = 0xFFFE;

inline constexpr std::size_t kFmtPcmBytes = 16;
inline constexpr std::size_t kFmtExBytes = 18;
inline constexpr std::size_t kFmtExtensibleBytes = 40;
// The extension an extensible format carries after the 18-byte header.
inline constexpr std::uint16_t kExtensibleExtensionBytes = 22;

// Checks what a format must satisfy to be read: channels, rate, sample size and valid bits. The
// error names the field and its value.
bool ValidateFormat(const WaveFormat& format, std::string* error);

// Parses a fmt chunk of `declaredSize` bytes of which the first `available` (at least
// min(declaredSize, 40)) are at `bytes`. Fills `format` and returns true when it is one this
// reader converts; otherwise returns false with the reason in `error`.
bool ParseFmtChunk(const std::uint8_t* bytes, std::size_t available, std::uint32_t declaredSize,
                   WaveFormat* format, std::string* error);

// True when the format needs WAVE_FORMAT_EXTENSIBLE: more than two channels, a channel mask, or
// fewer valid bits than the container holds.
bool NeedsExtensible(const WaveFormat& format);

// The format tag the writer stores for a (valid) format.
std::uint16_t FormatTagFor(const WaveFormat& format);

// Size of the fmt chunk body the writer stores for a format: 16, 18 or 40 bytes.
std::size_t FmtChunkSize(const WaveFormat& format);

// Stores the fmt chunk body of FmtChunkSize(format) bytes at `out`.
void StoreFmtChunk(const WaveFormat& format, std::uint8_t* out);

}  // namespace wave
