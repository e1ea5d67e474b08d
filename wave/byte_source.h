// Where the reader's bytes come from: a caller's memory block or a file read in blocks. Both hand
// out windows of bytes by offset, so the chunk walk and the sample reads never care which it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wave {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Total length in bytes.
    virtual std::uint64_t size() const = 0;

    // The largest count one Fetch can hand out.
    virtual std::size_t maxFetch() const = 0;

    // Returns `count` bytes starting at `offset`, valid until the next Fetch, or null when they are
    // not all there (past the end, or a read failure). `count` must not exceed maxFetch().
    virtual const std::uint8_t* Fetch(std::uint64_t offset, std::size_t count) = 0;
};

// A memory block the caller keeps alive while it is read. Nothing is copied.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size);

    std::uint64_t size() const override;
    std::size_t maxFetch() const override;
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A file read through one fixed block buffer, so memory stays the same whatever the file length.
class FileSource final : public ByteSource {
public:
    // The block buffer holds any frame: a block align is a 16-bit field, so at most 65535 bytes.
    static constexpr std::size_t kBlockBytes = 65536;

    // Opens the file for reading; null with the reason in `error` on failure.
    static std::unique_ptr<FileSource> Open(const std::string& path, std::string* error);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override;
    std::size_t maxFetch() const override;
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t count) override;

private:
    FileSource(std::FILE* file, std::uint64_t size);

    std::FILE* file_;
    std::uint64_t size_;
    // Where the next fread starts, or kUnknownPosition after a failed read; sequential fetches
    // then need no seek.
    std::uint64_t position_;
    std::vector<std::uint8_t> block_;

    static constexpr std::uint64_t kUnknownPosition = ~std::uint64_t{0};
};

}  // namespace wave
