#include "wave/wave_header.h"

#include <algorithm>
#include <cstring>

#include "wave/byte_order.h"
#include "wave/fmt_chunk.h"

namespace wave {

namespace {

// riffSize, dataSize and sampleCount as 64-bit values, then a table length of 0.
constexpr std::uint32_t kDs64Bytes = 28;

// Appends a chunk header: four-character id, then the body size.
std::uint8_t* PutChunkHeader(std::uint8_t* out, const char* id, std::uint32_t size) {
    std::memcpy(out, id, 4);
    StoreLe32(out + 4, size);
    return out + 8;
}

void StoreLe64(std::uint8_t* p, std::uint64_t value) {
    StoreLe32(p, static_cast<std::uint32_t>(value));
    StoreLe32(p + 4, static_cast<std::uint32_t>(value >> 32));
}

// A size for a 32-bit field: the value itself while it fits, else the marker that sends readers
// to ds64 (or to the end of the stream).
std::uint32_t Field32(std::uint64_t value, bool replaced) {
    return replaced ? kUnknownSize : static_cast<std::uint32_t>(std::min<std::uint64_t>(value, kUnknownSize));
}

// Formats other than plain PCM carry a fact chunk with the frame count, which the RIFF format
// asks for and some readers expect.
bool WithFact(const WaveFormat& format) {
    return FormatTagFor(format) != kFormatTagPcm;
}

}  // namespace

std::size_t WaveHeaderBytes(const WaveFormat& format, bool reserveDs64) {
    return 12 + (reserveDs64 ? 8 + kDs64Bytes : 0) + 8 + FmtChunkSize(format) + (WithFact(format) ? 12 : 0) + 8;
}

WaveHeader BuildWaveHeader(const WaveFormat& format, const HeaderPlan& plan) {
    WaveHeader header;
    const std::size_t fmtBytes = FmtChunkSize(format);
    header.size = WaveHeaderBytes(format, plan.reserveDs64);
    const std::uint64_t riffSize = RiffSize(header.size, plan.dataBytes);
    const bool replaced = plan.rf64 || plan.unknownSizes;

    std::uint8_t* out = header.bytes;
    out = PutChunkHeader(out, plan.rf64 ? "RF64" : "RIFF", Field32(riffSize, replaced));
    std::memcpy(out, "WAVE", 4);
    out += 4;
    if (plan.reserveDs64) {
        out = PutChunkHeader(out, plan.rf64 ? "ds64" : "JUNK", kDs64Bytes);
        if (plan.rf64) {
            StoreLe64(out, riffSize);
            StoreLe64(out + 8, plan.dataBytes);
            StoreLe64(out + 16, plan.frames);
            StoreLe32(out + 24, 0);
        }
        out += kDs64Bytes;
    }
    out = PutChunkHeader(out, "fmt ", static_cast<std::uint32_t>(fmtBytes));
    StoreFmtChunk(format, out);
    out += fmtBytes;
    if (WithFact(format)) {
        // A stream of unknown length stores 0 ("not known"), as ffmpeg does: readers take a
        // placeholder count for the real one and report a day-long stream.
        out = PutChunkHeader(out, "fact", 4);
        StoreLe32(out, plan.unknownSizes ? 0 : Field32(plan.frames, replaced));
        out += 4;
    }
    PutChunkHeader(out, "data", Field32(plan.dataBytes, replaced));
    return header;
}

}  // namespace wave
