#include "wave/wave_layout.h"

#include <algorithm>
#include <cstring>

#include "wave/byte_order.h"
#include "wave/fmt_chunk.h"
#include "wave/foreign_formats.h"

namespace wave {

namespace {

constexpr std::uint64_t kRiffHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kWave64HeaderBytes = 40;
constexpr std::uint64_t kWave64ChunkHeaderBytes = 24;
// ds64: riffSize, dataSize and sampleCount, 64 bits each.
constexpr std::size_t kDs64MinBytes = 24;

// The data sizes streaming writers store when they cannot know the real one: the largest 32-bit
// value, and the largest multiple of 4 KiB below 2^31 that some writers use.
constexpr std::uint32_t kPlaceholderSizes[] = {0xFFFFFFFFu, 0x7FFFF000u};

// Wave64's GUIDs as stored: the four-character code first, then the fixed tail of each family.
constexpr std::uint8_t kWave64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                          0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::uint8_t kWave64ChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                               0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool Fail(std::string text, std::string* error) {
    *error = std::move(text);
    return false;
}

std::uint64_t LoadLe64(const std::uint8_t* p) {
    return LoadLe32(p) | (std::uint64_t{LoadLe32(p + 4)} << 32);
}

std::string TruncatedText(const char* chunk, std::uint64_t declared, std::uint64_t present) {
    return std::string(chunk) + " chunk truncated: " + std::to_string(declared) +
           " bytes declared, " + std::to_string(present) + " present";
}

bool IsPlaceholder(std::uint32_t size) {
    return std::find(std::begin(kPlaceholderSizes), std::end(kPlaceholderSizes), size) != std::end(kPlaceholderSizes);
}

// Bytes a person would type: a text file given where a wave file was expected.
bool LooksLikeText(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            return false;
        }
        if (b == 0x7F) {
            return false;
        }
    }
    return count > 0;
}

// Why bytes that do not start a RIFF file are refused: another audio container by name, with the
// command that converts it, or text, or nothing this reader knows.
std::string NotRiffText(const std::uint8_t* bytes, std::size_t count) {
    const std::string foreign = ForeignContainerText(bytes, count);
    if (!foreign.empty()) return foreign;
    return count > 0 && LooksLikeText(bytes, count) ? "a text file, not a wave file" : "not a RIFF file";
}

bool ReadFmtChunk(ByteSource& source, std::uint64_t body, std::uint64_t declared, WaveFormat* format,
                  std::string* error) {
    // Only the first 40 bytes mean anything to this reader; a longer chunk's tail is skipped.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(declared, kFmtExtensibleBytes));
    const std::uint8_t* bytes = wanted > 0 ? source.Fetch(body, wanted) : nullptr;
    if (wanted > 0 && bytes == nullptr) {
        return Fail("read failed in the fmt chunk at byte " + std::to_string(body), error);
    }
    return ParseFmtChunk(bytes, wanted, static_cast<std::uint32_t>(std::min<std::uint64_t>(declared, 0xFFFFFFFFu)),
                         format, error);
}

// Whether four bytes can be a chunk's id: every registered id is printable characters.
bool LooksLikeChunkId(const std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
    }
    return true;
}

// One chunk as both containers see it: its name, where its body starts, its size and what
// follows it.
struct Chunk {
    // False for bytes that cannot be a chunk header: an id that is not four printable
    // characters, or a Wave64 size smaller than the header itself.
    bool valid = true;
    bool fmt = false;
    bool data = false;
    bool ds64 = false;
    std::uint64_t body = 0;
    std::uint64_t size = 0;
    std::uint32_t storedSize = 0;
    std::uint64_t next = 0;
};

class LayoutWalk {
public:
    LayoutWalk(ByteSource& source, WaveLayout* layout, std::string* error)
        : source_(source), layout_(layout), error_(error) {}

    bool Run();

private:
    bool ReadChunk(std::uint64_t offset, Chunk* chunk);
    bool TakeData(const Chunk& chunk);
    void WarnIfSamplesFollow(const Chunk& chunk);

    ByteSource& source_;
    WaveLayout* layout_;
    std::string* error_;
    bool wave64_ = false;
    bool rf64_ = false;
    std::uint64_t ds64DataBytes_ = 0;
};

bool LayoutWalk::ReadChunk(std::uint64_t offset, Chunk* chunk) {
    const std::uint64_t headerBytes = wave64_ ? kWave64ChunkHeaderBytes : kChunkHeaderBytes;
    const std::uint8_t* bytes = source_.Fetch(offset, static_cast<std::size_t>(headerBytes));
    if (bytes == nullptr) {
        return false;
    }
    chunk->body = offset + headerBytes;
    if (wave64_) {
        const bool family = std::memcmp(bytes + 4, kWave64ChunkTail, sizeof kWave64ChunkTail) == 0;
        chunk->fmt = family && std::memcmp(bytes, "fmt ", 4) == 0;
        chunk->data = family && std::memcmp(bytes, "data", 4) == 0;
        // A Wave64 size counts the chunk's own header; bodies are 8-byte aligned.
        chunk->valid = LoadLe64(bytes + 16) >= headerBytes;
        const std::uint64_t total = std::max(LoadLe64(bytes + 16), headerBytes);
        chunk->size = total - headerBytes;
        chunk->storedSize = 0;
        // A size near 2^64 would wrap the next offset back to this chunk: such a chunk runs to
        // the end, and nothing follows it.
        const std::uint64_t room = ~std::uint64_t{0} - offset;
        chunk->next = total > room - 7 ? ~std::uint64_t{0} : offset + ((total + 7) & ~std::uint64_t{7});
    } else {
        chunk->valid = LooksLikeChunkId(bytes);
        chunk->fmt = std::memcmp(bytes, "fmt ", 4) == 0;
        chunk->data = std::memcmp(bytes, "data", 4) == 0;
        chunk->ds64 = std::memcmp(bytes, "ds64", 4) == 0;
        chunk->storedSize = LoadLe32(bytes + 4);
        chunk->size = chunk->storedSize;
        // Chunks are word aligned: an odd-sized body is followed by one pad byte.
        chunk->next = chunk->body + chunk->size + (chunk->size & 1u);
    }
    return true;
}


// A data chunk that declares no bytes and is followed by what is no chunk was most likely left so
// by a writer that streamed and never came back to fill in the size. Nothing is read, as declared,
// and the warning says why the result is empty.
void LayoutWalk::WarnIfSamplesFollow(const Chunk& chunk) {
    std::size_t got = 0;
    const std::uint8_t* next = source_.FetchSome(chunk.body, 4, &got);
    if (next == nullptr || got < 4 || LooksLikeChunkId(next)) return;
    layout_->warning = "the data chunk declares 0 bytes, but more follows it; a writer that streamed may "
                       "have left the size at 0, and nothing was read";
}

bool LayoutWalk::TakeData(const Chunk& chunk) {
    layout_->dataOffset = chunk.body;
    layout_->dataBytes = chunk.size;
    if (rf64_ && chunk.storedSize == 0xFFFFFFFFu) {
        layout_->dataBytes = ds64DataBytes_;
    } else if (!wave64_ && IsPlaceholder(chunk.storedSize)) {
        layout_->dataToEnd = true;
        layout_->declared = false;
    }
    if (layout_->dataBytes == 0 && !layout_->dataToEnd) WarnIfSamplesFollow(chunk);
    const std::uint64_t end = source_.size();
    if (end == kUnknownLength) {
        return true;
    }
    const std::uint64_t present = end - chunk.body;
    if (layout_->dataToEnd) {
        layout_->dataBytes = present;
        layout_->dataToEnd = false;
    } else if (layout_->dataBytes > present) {
        // Read as far as it goes, as other readers do, and say so.
        layout_->warning = TruncatedText("data", layout_->dataBytes, present) + "; reading what is there";
        layout_->dataBytes = present;
    }
    return true;
}

bool LayoutWalk::Run() {
    const std::uint8_t* head = source_.Fetch(0, kRiffHeaderBytes);
    if (head == nullptr) {
        std::size_t got = 0;
        const std::uint8_t* some = source_.FetchSome(0, kRiffHeaderBytes, &got);
        if (got == 0 && !source_.failed()) {
            return Fail("the input is empty", error_);
        }
        return Fail(NotRiffText(some, some != nullptr ? got : 0), error_);
    }
    std::uint64_t offset = kRiffHeaderBytes;
    if (std::memcmp(head, "RIFX", 4) == 0) {
        return Fail("a big-endian RIFX file, which this reader does not read; convert it with "
                    "sox IN.wav -L OUT.wav",
                    error_);
    }
    if (std::memcmp(head, "riff", 4) == 0) {
        const std::uint8_t* header = source_.Fetch(0, kWave64HeaderBytes);
        if (header == nullptr || std::memcmp(header, kWave64Riff, sizeof kWave64Riff) != 0 ||
            std::memcmp(header + 24, "wave", 4) != 0 ||
            std::memcmp(header + 28, kWave64ChunkTail, sizeof kWave64ChunkTail) != 0) {
            return Fail("not a RIFF file", error_);
        }
        wave64_ = true;
        offset = kWave64HeaderBytes;
    } else {
        rf64_ = std::memcmp(head, "RF64", 4) == 0;
        if (!rf64_ && std::memcmp(head, "RIFF", 4) != 0) {
            return Fail(NotRiffText(head, kRiffHeaderBytes), error_);
        }
        if (std::memcmp(head + 8, "WAVE", 4) != 0) {
            return Fail("not a WAVE file", error_);
        }
    }
    // The RIFF size field is not trusted: writers that stream often leave it 0 or a placeholder.
    // The chunks are walked up to the real end of the file instead.
    const std::uint64_t end = source_.size();
    bool haveFmt = false;
    bool haveData = false;
    while (!(haveFmt && haveData)) {
        Chunk chunk;
        if (end != kUnknownLength && end - offset < (wave64_ ? kWave64ChunkHeaderBytes : kChunkHeaderBytes)) {
            break;
        }
        if (!ReadChunk(offset, &chunk)) {
            if (source_.failed()) {
                return Fail("read failed at chunk header at byte " + std::to_string(offset), error_);
            }
            break;
        }
        // Bytes that are no chunk (zeros after a header, say) would otherwise be walked as empty
        // chunks for ever.
        if (!chunk.valid) {
            if (!haveData) return Fail("not a wave chunk at byte " + std::to_string(offset), error_);
            layout_->warning = "not a wave chunk at byte " + std::to_string(offset) + "; the chunks after it are ignored";
            break;
        }
        const std::uint64_t present = end == kUnknownLength ? kUnknownLength : end - chunk.body;
        if (rf64_ && chunk.ds64) {
            const std::uint8_t* ds64 = chunk.size >= kDs64MinBytes ? source_.Fetch(chunk.body, kDs64MinBytes) : nullptr;
            if (ds64 == nullptr) {
                return Fail("RF64 file with a ds64 chunk of " + std::to_string(chunk.size) + " bytes", error_);
            }
            ds64DataBytes_ = LoadLe64(ds64 + 8);
        } else if (!haveFmt && chunk.fmt) {
            if (chunk.size > present) {
                return Fail(TruncatedText("fmt", chunk.size, present), error_);
            }
            if (!ReadFmtChunk(source_, chunk.body, chunk.size, &layout_->format, error_)) {
                return false;
            }
            haveFmt = true;
        } else if (!haveData && chunk.data) {
            if (!TakeData(chunk)) {
                return false;
            }
            haveData = true;
            // What follows data that runs to the end of a stream cannot be reached.
            if (!haveFmt && (layout_->dataToEnd || end == kUnknownLength)) {
                return Fail("the data chunk comes before the fmt chunk, which a stream cannot read; "
                            "read it from a file",
                            error_);
            }
        }
        if ((end != kUnknownLength && chunk.next > end) || chunk.next <= offset) {
            break;
        }
        offset = chunk.next;
    }
    if (!haveFmt) {
        return Fail("missing fmt chunk", error_);
    }
    if (!haveData) {
        return Fail("missing data chunk", error_);
    }
    if (end == kUnknownLength && !layout_->dataToEnd) {
        // A stream's declared size is believed until the stream ends sooner.
        layout_->declared = true;
    }
    return true;
}

}  // namespace

bool FindWaveLayout(ByteSource& source, WaveLayout* layout, std::string* error) {
    *layout = WaveLayout{};
    return LayoutWalk(source, layout, error).Run();
}

}  // namespace wave
