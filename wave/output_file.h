// Where a written file goes. A regular file, or a path where nothing is yet, is written as a
// temporary file in the same folder and renamed over the path at the end, so the path holds either
// the old file or the whole new one. The temporary gets an unpredictable name and is created only
// where nothing is (wave::CreateNewFile), so a file or link planted beside the path is never
// written through; the new file keeps the old one's mode (and owner and group
// where permitted), but never its set-user-id or set-group-id bit, which new content must not
// inherit. A symbolic link is followed, and its final target is replaced the same way in the
// target's folder, so the link itself stays. Standard output ("-"), a FIFO or a character device
// is written as a stream from the first byte to the last, never renamed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace wave {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary file if Commit was not reached.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` ("-" for standard output). Returns false with the reason in `error`.
    bool Open(const std::string& path, std::string* error);

    // True while bytes can be rewritten: a temporary file, not a stream.
    bool seekable() const { return !temporary_.empty(); }
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

    bool Write(const std::uint8_t* bytes, std::size_t count, std::string* error);
    // Rewrites bytes already written, at `offset`; seekable outputs only. The next Write continues
    // at the end.
    bool Rewrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count, std::string* error);

    // Flushes and closes; a temporary file is then renamed over the target.
    bool Commit(std::string* error);

    // Closes, and removes the temporary file.
    void Abandon();

private:
    bool OpenReplaced(const std::filesystem::path& target, std::string* error);
    bool Fail(std::string text, std::string* error);

    std::string path_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    bool standardOutput_ = false;
    std::uint64_t end_ = 0;
};

}  // namespace wave
