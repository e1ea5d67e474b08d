#include "wave/byte_source.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#endif

#include "wave/file_io.h"

namespace wave {

namespace {

// A regular file knows its length and can seek; anything else (a pipe, a terminal, a device) is
// read as a stream.
bool IsRegularFile(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status {};
    return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

}  // namespace

MemorySource::MemorySource(const std::uint8_t* data, std::size_t size)
    : data_(data), size_(data != nullptr ? size : 0) {}

std::uint64_t MemorySource::size() const {
    return size_;
}

std::size_t MemorySource::maxFetch() const {
    return size_;
}

const std::uint8_t* MemorySource::FetchSome(std::uint64_t offset, std::size_t count, std::size_t* got) {
    if (offset > size_) {
        *got = 0;
        return nullptr;
    }
    *got = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    return data_ + offset;
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, std::string* error, StopCheck stop) {
    if (path == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        return std::unique_ptr<FileSource>(new FileSource(stdin, false, kUnknownLength, stop));
    }
    std::filesystem::path name;
    if (!ToFilePath(path, &name)) {
        *error = "cannot use the path " + path;
        return nullptr;
    }
    std::error_code code;
    if (std::filesystem::is_directory(name, code)) {
        *error = path + " is a directory, not a wave file";
        return nullptr;
    }
    std::FILE* file = OpenFile(name, "rb");
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + LastErrorText();
        return nullptr;
    }
    if (!IsRegularFile(file)) {
        return std::unique_ptr<FileSource>(new FileSource(file, true, kUnknownLength, stop));
    }
    std::uint64_t length = 0;
    if (!FileLength(file, &length)) {
        *error = "cannot read the length of " + path + ": " + LastErrorText();
        std::fclose(file);
        return nullptr;
    }
    if (length == 0) {
        *error = path + " is empty";
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(file, true, length, stop));
}

FileSource::FileSource(std::FILE* file, bool owned, std::uint64_t size, StopCheck stop)
    : file_(file), owned_(owned), size_(size), position_(size == kUnknownLength ? 0 : kUnknownPosition),
      stop_(stop), block_(kBlockBytes) {
    // Standard input keeps its own buffer: it outlives this source.
    if (owned_) {
        UseFileBuffer(file_, &fileBuffer_);
    }
}

FileSource::~FileSource() {
    if (owned_) {
        std::fclose(file_);
    }
}

std::uint64_t FileSource::size() const {
    return size_;
}

std::size_t FileSource::maxFetch() const {
    return block_.size();
}

const std::uint8_t* FileSource::FetchSome(std::uint64_t offset, std::size_t count, std::size_t* got) {
    *got = 0;
    if (count > block_.size()) {
        return nullptr;
    }
    const bool stream = size_ == kUnknownLength;
    const std::uint64_t windowEnd = blockOffset_ + blockBytes_;
    // A stream hands out the last window again (a header looked at twice) without reading.
    if (stream && offset >= blockOffset_ && offset + count <= windowEnd) {
        *got = count;
        return block_.data() + (offset - blockOffset_);
    }
    // Bytes of the last window that a longer look from within it begins with.
    std::size_t kept = 0;
    if (stream && offset >= blockOffset_ && offset < windowEnd && position_ == windowEnd) {
        // A stream keeps them and reads only the rest (a Wave64 header, read after the 12 bytes
        // that tell the containers apart).
        kept = static_cast<std::size_t>(windowEnd - offset);
        std::memmove(block_.data(), block_.data() + (offset - blockOffset_), kept);
    } else if (!stream) {
        if (offset > size_) {
            return nullptr;
        }
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        if (position_ != offset && !SeekFile(file_, offset)) {
            position_ = kUnknownPosition;
            failed_ = true;
            return nullptr;
        }
    } else {
        if (position_ == kUnknownPosition || offset < position_) {
            // A stream cannot go back.
            failed_ = true;
            return nullptr;
        }
        // Skipping ahead is reading and forgetting.
        while (position_ < offset) {
            if (stop_ != nullptr && stop_()) {
                failed_ = true;
                return nullptr;
            }
            const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), offset - position_));
            const std::size_t read = std::fread(block_.data(), 1, skip, file_);
            position_ += read;
            blockBytes_ = 0;
            if (read < skip) {
                failed_ = std::ferror(file_) != 0;
                return nullptr;
            }
        }
    }
    const std::size_t read = std::fread(block_.data() + kept, 1, count - kept, file_);
    position_ = offset + kept + read;
    blockOffset_ = offset;
    blockBytes_ = kept + read;
    *got = kept + read;
    // A regular file may have shrunk since it was opened; a short read is then a failure, never
    // stale bytes. A stream's short read is its end, unless the stream reports an error.
    if (kept + read < count) {
        failed_ = !stream || std::ferror(file_) != 0;
        if (!stream) {
            position_ = kUnknownPosition;
            *got = 0;
            return nullptr;
        }
    }
    return block_.data();
}

}  // namespace wave
