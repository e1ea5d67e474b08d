// Where the reader's bytes come from: a caller's memory block, a file, or a stream (a pipe,
// standard input). All hand out windows of bytes by offset, so the chunk walk and the sample reads
// never care which it is. A stream only goes forward: it skips ahead by reading, never seeks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wave {

// The length of a source that does not know its own (a stream).
inline constexpr std::uint64_t kUnknownLength = ~std::uint64_t{0};

// Asked between the blocks a stream skips; true makes the skip fail, as a read error would. A
// chunk header may declare up to 2^64 bytes, which a stream skips by reading.
using StopCheck = bool (*)();

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Total length in bytes, or kUnknownLength.
    virtual std::uint64_t size() const = 0;

    // The largest count one Fetch can hand out.
    virtual std::size_t maxFetch() const = 0;

    // Hands out up to `count` bytes starting at `offset`, valid until the next Fetch, and their
    // number in `got`: fewer only at the end or on a failure (see failed()). `count` must not
    // exceed maxFetch().
    virtual const std::uint8_t* FetchSome(std::uint64_t offset, std::size_t count, std::size_t* got) = 0;

    // True after a fetch fell short through a read error rather than the end.
    virtual bool failed() const = 0;

    // `count` bytes at `offset`, or null when they are not all there.
    const std::uint8_t* Fetch(std::uint64_t offset, std::size_t count) {
        std::size_t got = 0;
        const std::uint8_t* bytes = FetchSome(offset, count, &got);
        return got == count ? bytes : nullptr;
    }
};

// A memory block the caller keeps alive while it is read. Nothing is copied.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size);

    std::uint64_t size() const override;
    std::size_t maxFetch() const override;
    const std::uint8_t* FetchSome(std::uint64_t offset, std::size_t count, std::size_t* got) override;
    bool failed() const override { return false; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A file or stream read through one fixed block buffer, so memory stays the same whatever the
// length.
class FileSource final : public ByteSource {
public:
    // The block buffer holds any frame: a block align is a 16-bit field, so at most 65535 bytes.
    static constexpr std::size_t kBlockBytes = 65536;

    // Opens the file for reading ("-" for standard input); null with the reason in `error` on
    // failure, which names a directory or an empty file as such. `stop`, if given, can end a skip.
    static std::unique_ptr<FileSource> Open(const std::string& path, std::string* error, StopCheck stop = nullptr);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override;
    std::size_t maxFetch() const override;
    const std::uint8_t* FetchSome(std::uint64_t offset, std::size_t count, std::size_t* got) override;
    bool failed() const override { return failed_; }

private:
    FileSource(std::FILE* file, bool owned, std::uint64_t size, StopCheck stop);

    // The stdio buffer of a file this source opened; declared first, so it outlives the fclose.
    std::vector<char> fileBuffer_;
    std::FILE* file_;
    bool owned_;
    // kUnknownLength for a stream, which is never sought.
    std::uint64_t size_;
    // Where the next fread starts, or kUnknownPosition after a failed read; sequential fetches
    // then need no seek.
    std::uint64_t position_;
    bool failed_ = false;
    StopCheck stop_ = nullptr;
    std::vector<std::uint8_t> block_;
    // The bytes of the last fetch, kept so a stream can hand out the same window again.
    std::uint64_t blockOffset_ = 0;
    std::size_t blockBytes_ = 0;

    static constexpr std::uint64_t kUnknownPosition = ~std::uint64_t{0};
};

}  // namespace wave
