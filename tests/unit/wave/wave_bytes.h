// Builders for crafted wave files, byte by byte, so each test shows exactly what the file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace wave_test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Byte by byte: g++ 12 warns falsely about vector::insert into an empty vector at -O2.
inline void Append(Bytes& out, const Bytes& more) {
    for (std::uint8_t b : more) {
        out.push_back(b);
    }
}

inline void PutId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

inline std::uint16_t Get16(const Bytes& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

inline std::uint32_t Get32(const Bytes& in, std::size_t at) {
    return Get16(in, at) | (static_cast<std::uint32_t>(Get16(in, at + 2)) << 16);
}

// The stored form of KSDATAFORMAT_SUBTYPE_* for a format tag: {tag-0000-0010-8000-00AA00389B71}.
inline Bytes Subtype(std::uint16_t tag) {
    Bytes out;
    Put32(out, tag);
    Put16(out, 0x0000);
    Put16(out, 0x0010);
    for (std::uint8_t b : {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
        out.push_back(b);
    }
    return out;
}

// The fields of a fmt chunk. Block align and byte rate follow from the others unless set; the
// body is 16 bytes for tags 1 and 3 and 40 for 0xFFFE unless `size` says otherwise (cut short or
// padded with zeros).
struct Fmt {
    std::uint16_t tag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    int blockAlign = -1;
    long long byteRate = -1;
    std::uint16_t extensionSize = 22;
    std::uint16_t validBits = 0;
    std::uint32_t mask = 0;
    std::uint16_t subtypeTag = 1;
    int size = -1;
};

inline Bytes FmtBody(const Fmt& f) {
    const auto align =
        static_cast<std::uint16_t>(f.blockAlign >= 0 ? f.blockAlign : f.channels * (f.bits / 8));
    Bytes out;
    Put16(out, f.tag);
    Put16(out, f.channels);
    Put32(out, f.rate);
    Put32(out, static_cast<std::uint32_t>(
                   f.byteRate >= 0 ? f.byteRate : static_cast<long long>(f.rate) * align));
    Put16(out, align);
    Put16(out, f.bits);
    Put16(out, f.extensionSize);
    Put16(out, f.validBits != 0 ? f.validBits : f.bits);
    Put32(out, f.mask);
    const Bytes subtype = Subtype(f.subtypeTag);
    Append(out, subtype);
    out.resize(f.size >= 0 ? static_cast<std::size_t>(f.size) : (f.tag == 0xFFFE ? 40u : 16u));
    return out;
}

// A chunk: id, size, body, and the pad byte an odd body needs.
inline Bytes Chunk(const char* id, const Bytes& body) {
    Bytes out;
    PutId(out, id);
    Put32(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// A chunk header declaring `declared` bytes followed by only the given body, as in a cut file.
inline Bytes CutChunk(const char* id, std::uint32_t declared, const Bytes& body) {
    Bytes out;
    PutId(out, id);
    Put32(out, declared);
    Append(out, body);
    return out;
}

// "RIFF", the size of what follows, "WAVE", then the chunks.
inline Bytes RiffWave(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
    Bytes body;
    PutId(body, form);
    for (const Bytes& chunk : chunks) {
        Append(body, chunk);
    }
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
    return out;
}

inline Bytes Pcm16Samples(std::initializer_list<std::int16_t> samples) {
    Bytes out;
    for (std::int16_t s : samples) {
        Put16(out, static_cast<std::uint16_t>(s));
    }
    return out;
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for one test, removed with everything in it at the end. The name is random
// so builds running their tests at the same time do not meet.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("zavo_wave_" + std::to_string(random()) + "_" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code code;
        std::filesystem::remove_all(path_, code);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // The names of the files in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

}  // namespace wave_test
