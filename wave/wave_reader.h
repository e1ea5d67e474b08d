// Reads wave files (RIFF, RF64 and Wave64): PCM of 8 (unsigned), 16, 24 and 32 bits, 24 valid bits
// in 32-bit containers, float of 32 and 64 bits, A-law and mu-law, plain or as
// WAVE_FORMAT_EXTENSIBLE. Samples come out as interleaved floats, read in blocks and only ever
// forward, so memory stays the same whatever the length and a pipe reads like a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "wave/byte_source.h"
#include "wave/wave_format.h"

namespace wave {

class WaveReader {
public:
    WaveReader();
    ~WaveReader();
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // Opens a wave file ("-" for standard input) and reads its header. On failure returns false with the reason in `error`
    // (naming the field and the values found) and the reader holds no file. `stop`, if given, is
    // asked while a stream's chunks are skipped, and true fails the Open as a read error.
    bool Open(const std::string& path, std::string* error, StopCheck stop = nullptr);

    // As Open, over a memory block the caller keeps alive and unchanged while it is read.
    bool OpenMemory(const std::uint8_t* data, std::size_t size, std::string* error);

    // The format of the open file; all zero when none is open.
    const WaveFormat& format() const;

    // Frames the data chunk holds, kUnknownFrameCount when only the end of a stream will tell. A
    // trailing partial frame is not counted.
    std::uint64_t frameCount() const;
    static constexpr std::uint64_t kUnknownFrameCount = ~std::uint64_t{0};

    // True when frameCount() is what the file will really give: a file whose length was checked.
    // A stream's declared count may still fall short.
    bool frameCountChecked() const { return checked_; }

    // A notice about the file, for example data cut shorter than declared; empty when none.
    // Set at Open for a file, at the end of the data for a stream.
    const std::string& warning() const { return warning_; }

    // Reads up to `maxFrames` frames into `interleaved` (room for maxFrames x channels floats).
    // PCM is divided by 2^(bits-1), so it lies in [-1, 1); float comes as it is. Returns the frames
    // read: 0 at the end, or 0 with `error` set on failure. `error` is cleared on entry.
    std::size_t Read(float* interleaved, std::size_t maxFrames, std::string* error);

private:
    bool Start(std::unique_ptr<ByteSource> source, std::string* error);
    void Close();
    // Takes the end of a stream as the end of the data.
    void EndStream();

    std::unique_ptr<ByteSource> source_;
    WaveFormat format_;
    std::uint32_t blockAlign_ = 0;
    std::uint64_t dataOffset_ = 0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t framesRead_ = 0;
    std::uint64_t declaredBytes_ = 0;
    bool declared_ = false;
    bool checked_ = false;
    std::string warning_;
};

}  // namespace wave
