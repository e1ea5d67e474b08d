// Reads PCM wave files: WAVE_FORMAT_PCM of 16, 24 and 32 bits, WAVE_FORMAT_IEEE_FLOAT of 32 bits,
// and WAVE_FORMAT_EXTENSIBLE of those. Samples come out as interleaved floats, read in blocks, so
// memory stays the same whatever the length of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "wave/wave_format.h"

namespace wave {

class ByteSource;

class WaveReader {
public:
    WaveReader();
    ~WaveReader();
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    // Opens a wave file and reads its header. On failure returns false with the reason in `error`
    // (naming the field and the values found) and the reader holds no file.
    bool Open(const std::string& path, std::string* error);

    // As Open, over a memory block the caller keeps alive and unchanged while it is read.
    bool OpenMemory(const std::uint8_t* data, std::size_t size, std::string* error);

    // The format of the open file; all zero when none is open.
    const WaveFormat& format() const;

    // Frames the data chunk holds. A trailing partial frame is not counted.
    std::uint64_t frameCount() const;

    // Reads up to `maxFrames` frames into `interleaved` (room for maxFrames x channels floats).
    // PCM is divided by 2^(bits-1), so it lies in [-1, 1); float comes as it is. Returns the frames
    // read: 0 at the end, or 0 with `error` set on failure. `error` is cleared on entry.
    std::size_t Read(float* interleaved, std::size_t maxFrames, std::string* error);

private:
    bool Start(std::unique_ptr<ByteSource> source, std::string* error);
    void Close();

    std::unique_ptr<ByteSource> source_;
    WaveFormat format_;
    std::uint32_t blockAlign_ = 0;
    std::uint64_t dataOffset_ = 0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t framesRead_ = 0;
};

}  // namespace wave
