/*
 * Decodes the samples of a wave source into interleaved floats, block by block and only forward.
 * Both ways of opening first drop what was open, then hand a byte source to Start, which has
 * FindWaveLayout locate the samples and fills the fields that Read depends on. Read derives each
 * byte offset from framesRead_ and moves it toward frameCount_; a source that ends early makes
 * EndStream lower frameCount_ to what arrived. A null source_ means that nothing is open.
 */
#include "wave/wave_reader.h"

#include <algorithm>

#include "wave/byte_source.h"
#include "wave/sample_convert.h"
#include "wave/wave_layout.h"

namespace wave {

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

void ClearError(std::string* error) {
    if (error != nullptr) {
        error->clear();
    }
}

}  // namespace

WaveReader::WaveReader() = default;

WaveReader::~WaveReader() = default;

bool WaveReader::Open(const std::string& path, std::string* error, StopCheck stop) {
    ClearError(error);
    Close();
    std::string text;
    std::unique_ptr<FileSource> source = FileSource::Open(path, &text, stop);
    if (!source) {
        SetError(error, std::move(text));
        return false;
    }
    return Start(std::move(source), error);
}

bool WaveReader::OpenMemory(const std::uint8_t* data, std::size_t size, std::string* error) {
    ClearError(error);
    Close();
    return Start(std::make_unique<MemorySource>(data, size), error);
}

bool WaveReader::Start(std::unique_ptr<ByteSource> source, std::string* error) {
    WaveLayout layout;
    // FindWaveLayout writes through its error pointer without a null check, so it gets a local
    // string; the caller's pointer may be null.
    std::string text;
    if (!FindWaveLayout(*source, &layout, &text)) {
        SetError(error, std::move(text));
        return false;
    }
    // Asked before the move below, which leaves `source` null. Members change only once the layout
    // is good, so a failed Start keeps the state Close left.
    const bool stream = source->size() == kUnknownLength;
    source_ = std::move(source);
    format_ = layout.format;
    blockAlign_ = BlockAlign(format_);
    dataOffset_ = layout.dataOffset;
    // The division drops a trailing partial frame: 10 bytes at a block align of 4 give 2 frames.
    frameCount_ = layout.dataToEnd ? kUnknownFrameCount : layout.dataBytes / blockAlign_;
    framesRead_ = 0;
    declaredBytes_ = layout.dataBytes;
    declared_ = layout.declared;
    checked_ = !stream;
    warning_ = layout.warning;
    return true;
}

void WaveReader::Close() {
    source_.reset();
    format_ = WaveFormat{};
    blockAlign_ = 0;
    dataOffset_ = 0;
    frameCount_ = 0;
    framesRead_ = 0;
    declaredBytes_ = 0;
    declared_ = false;
    checked_ = false;
    warning_.clear();
}

const WaveFormat& WaveReader::format() const {
    return format_;
}

std::uint64_t WaveReader::frameCount() const {
    return frameCount_;
}

std::size_t WaveReader::Read(float* interleaved, std::size_t maxFrames, std::string* error) {
    ClearError(error);
    if (!source_) {
        SetError(error, "no wave file is open");
        return 0;
    }
    // Tested before the buffer, so a null buffer is no error at the end of the data.
    if (maxFrames == 0 || framesRead_ == frameCount_) {
        return 0;
    }
    if (interleaved == nullptr) {
        SetError(error, "no sample buffer given");
        return 0;
    }
    const std::size_t framesPerFetch = source_->maxFetch() / blockAlign_;
    std::size_t done = 0;
    while (done < maxFrames && framesRead_ < frameCount_) {
        const std::size_t frames = static_cast<std::size_t>(
            std::min<std::uint64_t>({maxFrames - done, framesPerFetch, frameCount_ - framesRead_}));
        std::size_t got = 0;
        const std::uint8_t* bytes =
            source_->FetchSome(dataOffset_ + framesRead_ * blockAlign_, frames * blockAlign_, &got);
        // Bytes of an incomplete frame are not counted, so framesRead_ stays on a frame boundary:
        // 10 bytes at a block align of 4 yield 2 frames.
        const std::size_t whole = bytes != nullptr ? got / blockAlign_ : 0;
        if (whole > 0) {
            DecodeSamples(bytes, format_, whole * format_.channels, interleaved + done * format_.channels);
            done += whole;
            framesRead_ += whole;
        }
        if (whole == frames) {
            continue;
        }
        if (source_->failed()) {
            // Frames already converted in this call are handed out; the next call meets the
            // failure again and reports it.
            if (done == 0) {
                SetError(error, "read failed at frame " + std::to_string(framesRead_) +
                                    (frameCount_ == kUnknownFrameCount ? "" : " of " + std::to_string(frameCount_)));
            }
            return done;
        }
        // The stream ended: that is the data's end, and a size it declared was wrong.
        EndStream();
        break;
    }
    return done;
}

void WaveReader::EndStream() {
    // 200 frames of 4 bytes against 1000 declared bytes warn with 800 present; a placeholder size
    // leaves declared_ false and gives no warning.
    if (declared_ && framesRead_ * blockAlign_ < declaredBytes_) {
        warning_ = "data chunk truncated: " + std::to_string(declaredBytes_) + " bytes declared, " +
                   std::to_string(framesRead_ * blockAlign_) + " present; read what was there";
    }
    // From here on Read returns 0 at its first comparison, without asking the source again.
    frameCount_ = framesRead_;
}

}  // namespace wave
