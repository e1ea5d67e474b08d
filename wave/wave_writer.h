// Writes wave files: 32-bit float, or 16, 24 or 32-bit PCM from floats clamped to [-1, 1] and
// rounded. WAVE_FORMAT_EXTENSIBLE is used whenever there are more than two channels, a channel
// mask or fewer valid bits than the container. The file appears at its path only when Commit
// succeeds: until then it is a temporary file in the same folder, removed on any failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "wave/wave_format.h"

namespace wave {

class WaveWriter {
public:
    WaveWriter();
    // A writer whose RIFF size may not exceed `maxRiffSize` (at most the 4 GiB the format allows,
    // which is the default). Lets the size refusal be reached with small files.
    explicit WaveWriter(std::uint64_t maxRiffSize);
    // Removes the temporary file if Commit was not reached.
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Starts a file of `format` that will replace `path` at Commit. A file open before is
    // abandoned. Returns false with the reason in `error` on failure.
    bool Open(const std::string& path, const WaveFormat& format, std::string* error);

    // Appends `frames` interleaved frames. A write that would take the file past the RIFF limit
    // is refused whole ("output exceeds the 4 GiB RIFF limit"). Any failure here removes the
    // temporary file at once; the file can then no longer be committed.
    bool Write(const float* interleaved, std::size_t frames, std::string* error);

    // Patches the sizes, closes, and renames the temporary file onto the path.
    bool Commit(std::string* error);

private:
    // Reports an error that leaves the writer as it was.
    bool Refuse(std::string text, std::string* error);
    // Reports an error that ruins the file: it is removed and can no longer be committed.
    bool Fail(std::string text, std::string* error);
    bool CreateTemporary(std::string* error);
    bool WriteBytes(const std::uint8_t* bytes, std::size_t count, std::string* error);
    bool FinishFile(std::string* error);
    void Abandon();

    std::uint64_t maxRiffSize_;
    std::string path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    WaveFormat format_;
    std::uint32_t blockAlign_ = 0;
    std::size_t headerBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::vector<std::uint8_t> block_;
};

}  // namespace wave
