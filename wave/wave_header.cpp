#include "wave/wave_header.h"

#include <cstring>

#include "wave/byte_order.h"
#include "wave/fmt_chunk.h"

namespace wave {

namespace {

// Appends a chunk header: four-character id, then the body size.
std::uint8_t* PutChunkHeader(std::uint8_t* out, const char* id, std::uint32_t size) {
    std::memcpy(out, id, 4);
    StoreLe32(out + 4, size);
    return out + 8;
}

}  // namespace

WaveHeader BuildWaveHeader(const WaveFormat& format, std::uint32_t frames,
                           std::uint32_t dataBytes) {
    WaveHeader header;
    const std::size_t fmtBytes = FmtChunkSize(format);
    // Formats other than plain PCM carry a fact chunk with the frame count, which the RIFF
    // format asks for and some readers expect.
    const bool withFact = FormatTagFor(format) != kFormatTagPcm;
    header.size = 12 + 8 + fmtBytes + (withFact ? 12 : 0) + 8;

    std::uint8_t* out = header.bytes;
    out = PutChunkHeader(out, "RIFF", static_cast<std::uint32_t>(RiffSize(header.size, dataBytes)));
    std::memcpy(out, "WAVE", 4);
    out += 4;
    out = PutChunkHeader(out, "fmt ", static_cast<std::uint32_t>(fmtBytes));
    StoreFmtChunk(format, out);
    out += fmtBytes;
    if (withFact) {
        out = PutChunkHeader(out, "fact", 4);
        StoreLe32(out, frames);
        out += 4;
    }
    PutChunkHeader(out, "data", dataBytes);
    return header;
}

}  // namespace wave
