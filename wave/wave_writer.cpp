#include "wave/wave_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "wave/file_io.h"
#include "wave/fmt_chunk.h"
#include "wave/sample_convert.h"
#include "wave/wave_header.h"

namespace wave {

namespace {

// Samples are encoded and written through a block of this size, whatever the call's length.
constexpr std::size_t kBlockBytes = 65536;
// A block align is a 16-bit field.
constexpr std::uint32_t kMaxBlockAlign = 0xFFFF;
constexpr int kTemporaryNameAttempts = 64;

void ClearError(std::string* error) {
    if (error != nullptr) {
        error->clear();
    }
}

// The checks ValidateFormat does not make because the reader finds them in the file itself.
bool CheckWritableFormat(const WaveFormat& format, std::string* error) {
    if (!ValidateFormat(format, error)) {
        return false;
    }
    const std::uint64_t blockAlign = BlockAlign(format);
    if (blockAlign > kMaxBlockAlign) {
        *error = "block align " + std::to_string(blockAlign) + " of " +
                 std::to_string(format.channels) + " channels exceeds " +
                 std::to_string(kMaxBlockAlign) + " bytes";
        return false;
    }
    const std::uint64_t byteRate = blockAlign * format.sampleRate;
    if (byteRate > 0xFFFFFFFFu) {
        *error = "byte rate " + std::to_string(byteRate) + " exceeds 32 bits";
        return false;
    }
    return true;
}

// A name unlikely to be taken: a counter starting from the clock and the (randomised) address of
// the counter at first use, so two writers of one process, or two processes, rarely pick the same
// temporary file; a name found taken is skipped.
std::string TemporarySuffix() {
    static std::atomic<std::uint32_t> counter{static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (reinterpret_cast<std::uintptr_t>(&counter) >> 4))};
    char text[24];
    std::snprintf(text, sizeof(text), ".%08X.tmp", static_cast<unsigned>(counter.fetch_add(1)));
    return text;
}

}  // namespace

WaveWriter::WaveWriter() : WaveWriter(kRiffSizeLimit) {}

WaveWriter::WaveWriter(std::uint64_t maxRiffSize)
    : maxRiffSize_(std::min(maxRiffSize, kRiffSizeLimit)) {}

WaveWriter::~WaveWriter() {
    Abandon();
}

bool WaveWriter::Refuse(std::string text, std::string* error) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

bool WaveWriter::Fail(std::string text, std::string* error) {
    // Nothing of a failed file can be used, so it goes at once rather than at destruction.
    Abandon();
    failed_ = true;
    return Refuse(std::move(text), error);
}

bool WaveWriter::Open(const std::string& path, const WaveFormat& format, std::string* error) {
    ClearError(error);
    Abandon();
    failed_ = false;
    std::string text;
    if (path.empty()) {
        return Refuse("no output path given", error);
    }
    if (!CheckWritableFormat(format, &text)) {
        return Refuse(std::move(text), error);
    }
    if (!ToFilePath(path, &target_)) {
        return Refuse("cannot use the path " + path, error);
    }
    std::error_code code;
    if (std::filesystem::is_directory(target_, code)) {
        return Refuse(path + " is a directory", error);
    }
    path_ = path;
    format_ = format;
    if (format_.validBits == 0) {
        format_.validBits = format_.bitsPerSample;
    }
    blockAlign_ = BlockAlign(format_);
    dataBytes_ = 0;
    if (!CreateTemporary(error)) {
        return false;
    }
    // The header goes in first with zero sizes; Commit rewrites it with the final ones.
    const WaveHeader header = BuildWaveHeader(format_, 0, 0);
    headerBytes_ = header.size;
    block_.resize(kBlockBytes);
    return WriteBytes(header.bytes, header.size, error);
}

bool WaveWriter::CreateTemporary(std::string* error) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate = target_;
        candidate += TemporarySuffix();
        std::error_code code;
        if (std::filesystem::exists(candidate, code)) {
            continue;
        }
        file_ = OpenFile(candidate, "wb");
        if (file_ == nullptr) {
            return Refuse("cannot create a temporary file beside " + path_ + ": " + LastErrorText(),
                          error);
        }
        temporary_ = candidate;
        return true;
    }
    return Refuse("cannot find a free temporary file name beside " + path_, error);
}

bool WaveWriter::WriteBytes(const std::uint8_t* bytes, std::size_t count, std::string* error) {
    if (std::fwrite(bytes, 1, count, file_) != count) {
        return Fail("write to the temporary file of " + path_ + " failed: " + LastErrorText(),
                    error);
    }
    return true;
}

bool WaveWriter::Write(const float* interleaved, std::size_t frames, std::string* error) {
    ClearError(error);
    if (failed_) {
        return Refuse("an earlier write to " + path_ + " failed", error);
    }
    if (file_ == nullptr) {
        return Refuse("no output file is open", error);
    }
    if (frames == 0) {
        return true;
    }
    if (interleaved == nullptr) {
        return Fail("no sample buffer given", error);
    }
    // Checked whole and up front, so a refused write leaves no partial frames behind and the
    // 32-bit size fields never wrap.
    if (frames > maxRiffSize_ / blockAlign_ ||
        RiffSize(headerBytes_, dataBytes_ + frames * blockAlign_) > maxRiffSize_) {
        return Fail("output exceeds the 4 GiB RIFF limit", error);
    }
    const std::size_t framesPerBlock = block_.size() / blockAlign_;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t count = std::min(frames - done, framesPerBlock);
        EncodeSamples(interleaved + done * format_.channels, format_, count * format_.channels,
                      block_.data());
        if (!WriteBytes(block_.data(), count * blockAlign_, error)) {
            return false;
        }
        done += count;
        dataBytes_ += count * blockAlign_;
    }
    return true;
}

bool WaveWriter::Commit(std::string* error) {
    ClearError(error);
    if (failed_) {
        return Refuse("an earlier write to " + path_ + " failed; nothing was written", error);
    }
    if (file_ == nullptr) {
        return Refuse("no output file is open", error);
    }
    if (!FinishFile(error)) {
        return false;
    }
    std::error_code code;
    // std::filesystem::rename replaces an existing file on Windows too, where std::rename
    // refuses to.
    std::filesystem::rename(temporary_, target_, code);
    if (code) {
        return Fail("cannot replace " + path_ + ": " + code.message(), error);
    }
    temporary_.clear();
    return true;
}

bool WaveWriter::FinishFile(std::string* error) {
    if ((dataBytes_ & 1) != 0) {
        const std::uint8_t pad = 0;
        if (!WriteBytes(&pad, 1, error)) {
            return false;
        }
    }
    const auto frames = static_cast<std::uint32_t>(dataBytes_ / blockAlign_);
    const WaveHeader header =
        BuildWaveHeader(format_, frames, static_cast<std::uint32_t>(dataBytes_));
    if (!SeekFile(file_, 0)) {
        return Fail("seek in the temporary file of " + path_ + " failed: " + LastErrorText(),
                    error);
    }
    if (!WriteBytes(header.bytes, header.size, error)) {
        return false;
    }
    // Closing flushes; a failure there (a full disk) is the last chance to notice lost bytes.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) {
        return Fail("closing the temporary file of " + path_ + " failed: " + LastErrorText(),
                    error);
    }
    return true;
}

void WaveWriter::Abandon() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code code;
        std::filesystem::remove(temporary_, code);
        temporary_.clear();
    }
}

}  // namespace wave
