// Where a written file goes. A regular file, or a path where nothing is yet, is written as a
// temporary file in the same folder and renamed over the path at the end, so the path holds either
// the old file or the whole new one. The temporary is named after the file, so a person sees whose
// it is: ".out.wav.lfxhost-" and 16 hexadecimal digits of random bits for out.wav. Being
// unpredictable and created only where nothing is (wave::CreateNewFile), a file or link planted
// beside the path is never written through. Temporaries of that pattern already beside the file
// (left by a run that was killed) are listed at Open and never touched; the new file keeps the old one's mode (and owner and group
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
#include <vector>

namespace wave {

// A file beside the output that is named as its temporary is, but not created by this run.
struct LeftoverFile {
    std::filesystem::path path;
    std::uint64_t bytes = 0;
};

// Whether `name` is a temporary file name for an output named `outputName`.
bool IsTemporaryName(const std::filesystem::path& name, const std::filesystem::path& outputName);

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
    // The temporaries of other runs beside the file when it was opened, in name order.
    const std::vector<LeftoverFile>& leftovers() const { return leftovers_; }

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
    std::vector<LeftoverFile> leftovers_;
    // The stdio buffer of a file opened by path; standard output keeps its own, as it outlives
    // this object.
    std::vector<char> fileBuffer_;
    std::FILE* file_ = nullptr;
    bool standardOutput_ = false;
    std::uint64_t end_ = 0;
};

}  // namespace wave
