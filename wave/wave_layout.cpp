#include "wave/wave_layout.h"

#include <algorithm>
#include <cstring>

#include "wave/byte_order.h"
#include "wave/fmt_chunk.h"

namespace wave {

namespace {

constexpr std::uint64_t kRiffHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;

bool Fail(std::string text, std::string* error) {
    *error = std::move(text);
    return false;
}

std::string TruncatedText(const char* chunk, std::uint32_t declared, std::uint64_t present) {
    return std::string(chunk) + " chunk truncated: " + std::to_string(declared) +
           " bytes declared, " + std::to_string(present) + " present";
}

bool ReadFmtChunk(ByteSource& source, std::uint64_t body, std::uint32_t declared,
                  WaveFormat* format, std::string* error) {
    // Only the first 40 bytes mean anything to this reader; a longer chunk's tail is skipped.
    const std::size_t wanted = std::min<std::size_t>(declared, kFmtExtensibleBytes);
    const std::uint8_t* bytes = wanted > 0 ? source.Fetch(body, wanted) : nullptr;
    if (wanted > 0 && bytes == nullptr) {
        return Fail("read failed in the fmt chunk at byte " + std::to_string(body), error);
    }
    return ParseFmtChunk(bytes, wanted, declared, format, error);
}

}  // namespace

bool FindWaveLayout(ByteSource& source, WaveLayout* layout, std::string* error) {
    *layout = WaveLayout{};
    const std::uint8_t* riff = source.Fetch(0, kRiffHeaderBytes);
    if (riff == nullptr || std::memcmp(riff, "RIFF", 4) != 0) {
        return Fail("not a RIFF file", error);
    }
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return Fail("not a WAVE file", error);
    }
    // The RIFF size field is not trusted: writers that stream often leave it 0 or stale. The
    // chunks are walked up to the real end of the file instead.
    const std::uint64_t end = source.size();
    bool haveFmt = false;
    bool haveData = false;
    std::uint64_t offset = kRiffHeaderBytes;
    while (!(haveFmt && haveData) && end - offset >= kChunkHeaderBytes) {
        const std::uint8_t* chunk = source.Fetch(offset, kChunkHeaderBytes);
        if (chunk == nullptr) {
            return Fail("read failed at chunk header at byte " + std::to_string(offset), error);
        }
        const std::uint32_t declared = LoadLe32(chunk + 4);
        const std::uint64_t body = offset + kChunkHeaderBytes;
        const std::uint64_t present = end - body;
        if (!haveFmt && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (declared > present) {
                return Fail(TruncatedText("fmt", declared, present), error);
            }
            if (!ReadFmtChunk(source, body, declared, &layout->format, error)) {
                return false;
            }
            haveFmt = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            // The file size is known, so a data chunk cut short is found here, not mid-read.
            if (declared > present) {
                return Fail(TruncatedText("data", declared, present), error);
            }
            layout->dataOffset = body;
            layout->dataBytes = declared;
            haveData = true;
        }
        // Chunks are word aligned: an odd-sized body is followed by one pad byte.
        offset = body + declared + (declared & 1u);
        if (offset > end) {
            break;
        }
    }
    if (!haveFmt) {
        return Fail("missing fmt chunk", error);
    }
    if (!haveData) {
        return Fail("missing data chunk", error);
    }
    return true;
}

}  // namespace wave
