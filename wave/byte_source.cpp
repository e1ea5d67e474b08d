#include "wave/byte_source.h"

#include "wave/file_io.h"

namespace wave {

MemorySource::MemorySource(const std::uint8_t* data, std::size_t size)
    : data_(data), size_(data != nullptr ? size : 0) {}

std::uint64_t MemorySource::size() const {
    return size_;
}

std::size_t MemorySource::maxFetch() const {
    return size_;
}

const std::uint8_t* MemorySource::Fetch(std::uint64_t offset, std::size_t count) {
    if (offset > size_ || count > size_ - offset) {
        return nullptr;
    }
    return data_ + offset;
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, std::string* error) {
    std::filesystem::path name;
    if (!ToFilePath(path, &name)) {
        *error = "cannot use the path " + path;
        return nullptr;
    }
    std::FILE* file = OpenFile(name, "rb");
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + LastErrorText();
        return nullptr;
    }
    std::uint64_t length = 0;
    if (!FileLength(file, &length)) {
        *error = "cannot read the length of " + path + ": " + LastErrorText();
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(file, length));
}

FileSource::FileSource(std::FILE* file, std::uint64_t size)
    : file_(file), size_(size), position_(kUnknownPosition), block_(kBlockBytes) {}

FileSource::~FileSource() {
    std::fclose(file_);
}

std::uint64_t FileSource::size() const {
    return size_;
}

std::size_t FileSource::maxFetch() const {
    return block_.size();
}

const std::uint8_t* FileSource::Fetch(std::uint64_t offset, std::size_t count) {
    if (count > block_.size() || offset > size_ || count > size_ - offset) {
        return nullptr;
    }
    if (position_ != offset && !SeekFile(file_, offset)) {
        position_ = kUnknownPosition;
        return nullptr;
    }
    // The file may have shrunk since it was opened; a short read is a failure, never stale bytes.
    if (std::fread(block_.data(), 1, count, file_) != count) {
        position_ = kUnknownPosition;
        return nullptr;
    }
    position_ = offset + count;
    return block_.data();
}

}  // namespace wave
