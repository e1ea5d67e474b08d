/*
 * Encodes interleaved floats into a wave file or stream and keeps the header's sizes in step with
 * the data. Open checks format and options, fixes the header's length and writes a first header;
 * Write checks a whole call before WriteFrames encodes it through block_ and counts it in
 * dataBytes_. Commit fills up and pads the data, then rewrites the header if the output is
 * seekable. An error while writing goes through Fail, which abandons the output and sets failed_,
 * so Write and Commit refuse until the next Open.
 */
#include "wave/wave_writer.h"

#include <algorithm>

#include "wave/fmt_chunk.h"
#include "wave/wave_header.h"

namespace wave {

namespace {

// Samples are encoded and written through a block of this size, whatever the call's length.
constexpr std::size_t kBlockBytes = 65536;
// A block align is a 16-bit field.
constexpr std::uint32_t kMaxBlockAlign = 0xFFFF;
// RF64 sizes are 64 bits; this keeps every sum below them far from wrapping.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t{1} << 62;

void ClearError(std::string* error) {
    if (error != nullptr) {
        error->clear();
    }
}

// What the writer stores: PCM of 16, 24 or 32 bits and 32-bit float.
bool CheckWritableFormat(const WaveFormat& format, std::string* error) {
    // `error` must not be null in this function; Open passes its own string and copies the text to
    // the caller's.
    if (!ValidateFormat(format, error)) {
        return false;
    }
    const std::uint16_t bits = format.bitsPerSample;
    const bool pcm = format.type == SampleType::Pcm && (bits == 16 || bits == 24 || bits == 32);
    const bool floats = format.type == SampleType::Float && bits == 32;
    if (!pcm && !floats) {
        *error = "cannot write " + DescribeSamples(format);
        return false;
    }
    const std::uint64_t blockAlign = BlockAlign(format);
    if (blockAlign > kMaxBlockAlign) {
        *error = "block align " + std::to_string(blockAlign) + " of " +
                 std::to_string(format.channels) + " channels exceeds " +
                 std::to_string(kMaxBlockAlign) + " bytes";
        return false;
    }
    // The 64-bit block align keeps this product from wrapping: 65532 bytes at 96000 Hz give
    // 6291072000, which is over the 32-bit limit and refused.
    const std::uint64_t byteRate = blockAlign * format.sampleRate;
    if (byteRate > 0xFFFFFFFFu) {
        *error = "byte rate " + std::to_string(byteRate) + " exceeds 32 bits";
        return false;
    }
    return true;
}

}  // namespace

WaveWriter::WaveWriter() : WaveWriter(kRiffSizeLimit) {}

// A smaller limit moves the switch to RF64 to shorter outputs; a larger one is cut to what the
// 32-bit field can hold.
WaveWriter::WaveWriter(std::uint64_t maxRiffSize)
    : maxRiffSize_(std::min(maxRiffSize, kRiffSizeLimit)) {}

// Reports without touching the output or failed_; the constant false lets callers return the
// result directly.
bool WaveWriter::Refuse(std::string text, std::string* error) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return false;
}

bool WaveWriter::Fail(std::string text, std::string* error) {
    // Nothing of a failed file can be used, so it goes at once rather than at destruction.
    Abandon();
    // Write and Commit test this before isOpen(), so they report the earlier failure and not
    // merely that no file is open.
    failed_ = true;
    return Refuse(std::move(text), error);
}

void WaveWriter::Abandon() {
    output_.Abandon();
}

// Needs the headerBytes_ that Open sets. With a 44-byte header and the full limit, 4294967258 data
// bytes fit; one more is odd, and with its pad byte the RIFF size passes 0xFFFFFFFF.
bool WaveWriter::FitsRiff(std::uint64_t dataBytes) const {
    return RiffSize(headerBytes_, dataBytes) <= maxRiffSize_;
}

bool WaveWriter::Open(const std::string& path, const WaveFormat& format, std::string* error) {
    return Open(path, format, WriterOptions{}, error);
}

bool WaveWriter::Open(const std::string& path, const WaveFormat& format, const WriterOptions& options,
                      std::string* error) {
    ClearError(error);
    // Runs ahead of the checks, so even an Open that is then refused gives up an output not yet
    // committed.
    Abandon();
    failed_ = false;
    std::string text;
    if (path.empty()) {
        return Refuse("no output path given", error);
    }
    if (!CheckWritableFormat(format, &text)) {
        return Refuse(std::move(text), error);
    }
    format_ = format;
    // 0 means that the whole container carries signal. It is settled here because the dither
    // choice below and the header both use format_.
    if (format_.validBits == 0) {
        format_.validBits = format_.bitsPerSample;
    }
    options_ = options;
    const bool ditherable = format_.type == SampleType::Pcm && (format_.validBits == 16 || format_.validBits == 24);
    // A null dither_ makes EncodeSamples work without the noise source, as for float and for PCM
    // with 32 valid bits.
    dither_ = options_.dither && ditherable ? &ditherNoise_ : nullptr;
    blockAlign_ = BlockAlign(format_);
    dataBytes_ = 0;
    const bool reserve = options_.rf64 != Rf64Mode::Never;
    headerBytes_ = WaveHeaderBytes(format_, reserve);
    headerKnown_ = options_.expectedFrames != kUnknownFrames;
    // Checked before any work: an output the options cannot hold is refused now, not after hours.
    if (headerKnown_ && options_.expectedFrames > kMaxDataBytes / blockAlign_) {
        return Refuse("output exceeds 2^62 bytes", error);
    }
    if (headerKnown_ && !reserve && !FitsRiff(options_.expectedFrames * blockAlign_)) {
        return Refuse("output exceeds the 4 GiB RIFF limit", error);
    }
    const std::uint64_t declared = options_.declaredFrames;
    // The declared length serves only for this early refusal, when no exact count is given and
    // RF64 is ruled out; it is not stored in the header.
    if (!headerKnown_ && !reserve && declared != kUnknownFrames &&
        (declared > kMaxDataBytes / blockAlign_ || !FitsRiff(declared * blockAlign_))) {
        return Refuse("output would exceed the 4 GiB RIFF limit at the length the input's header declares", error);
    }
    if (!output_.Open(path, &text)) {
        return Refuse(std::move(text), error);
    }
    // A file gets zero sizes now and the final ones at Commit; a stream gets its final header
    // now, exact when the frame count is known.
    HeaderPlan plan;
    plan.reserveDs64 = reserve;
    if (!output_.seekable() && headerKnown_) {
        plan.frames = options_.expectedFrames;
        plan.dataBytes = options_.expectedFrames * blockAlign_;
        // RF64 needs the reserved chunk, so Never rules it out. Otherwise it is used when asked
        // for, or when the size is too large for RIFF.
        plan.rf64 = reserve && (options_.rf64 == Rf64Mode::Always || !FitsRiff(plan.dataBytes));
    } else {
        plan.unknownSizes = !output_.seekable();
    }
    const WaveHeader header = BuildWaveHeader(format_, plan);
    block_.resize(kBlockBytes);
    if (!output_.Write(header.bytes, header.size, &text)) {
        return Fail(std::move(text), error);
    }
    return true;
}

bool WaveWriter::Write(const float* interleaved, std::size_t frames, std::string* error) {
    ClearError(error);
    if (failed_) {
        return Refuse("an earlier write to " + output_.path() + " failed", error);
    }
    if (!output_.isOpen()) {
        return Refuse("no output file is open", error);
    }
    if (frames == 0) {
        return true;
    }
    if (interleaved == nullptr) {
        return Fail("no sample buffer given", error);
    }
    // Checked whole and up front, so a refused write leaves no partial frames behind and the
    // size fields never wrap.
    const std::uint64_t written = dataBytes_ / blockAlign_;
    // Written as a subtraction so that a huge `frames` cannot wrap the sum; `written` is never
    // above the limit, since earlier calls passed this same test.
    if (frames > kMaxDataBytes / blockAlign_ - written) {
        return Fail("output exceeds 2^62 bytes", error);
    }
    const std::uint64_t after = dataBytes_ + std::uint64_t{frames} * blockAlign_;
    if (options_.rf64 == Rf64Mode::Never && !FitsRiff(after)) {
        return Fail("output exceeds the 4 GiB RIFF limit", error);
    }
    // Only a stream is held to its announced count, because its header is already sent; a seekable
    // file gets the real count at Commit.
    if (!output_.seekable() && headerKnown_ && written + frames > options_.expectedFrames) {
        return Fail("more frames than the " + std::to_string(options_.expectedFrames) + " announced in the header of " +
                        output_.path(),
                    error);
    }
    return WriteFrames(interleaved, frames, error);
}

bool WaveWriter::WriteFrames(const float* interleaved, std::size_t frames, std::string* error) {
    // At least 1, as the block align is at most 65535 and the block has 65536 bytes. A block align
    // of 6 gives 10922 frames, or 65532 bytes.
    const std::size_t framesPerBlock = block_.size() / blockAlign_;
    std::string text;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(frames - done, framesPerBlock);
        EncodeSamples(interleaved + done * format_.channels, format_, count * format_.channels,
                      block_.data(), dither_);
        if (!output_.Write(block_.data(), count * blockAlign_, &text)) {
            return Fail(std::move(text), error);
        }
        done += count;
        // Counted only after the output took the block, so dataBytes_ stays a whole number of
        // frames.
        dataBytes_ += count * blockAlign_;
    }
    return true;
}

bool WaveWriter::Commit(std::string* error) {
    ClearError(error);
    if (failed_) {
        return Refuse("an earlier write to " + output_.path() + " failed; nothing was written", error);
    }
    if (!output_.isOpen()) {
        return Refuse("no output file is open", error);
    }
    std::string text;
    // A stream announced a frame count; should fewer come, silence keeps the header true.
    if (!output_.seekable() && headerKnown_) {
        const std::vector<float> silence(static_cast<std::size_t>(format_.channels) * 1024, 0.0f);
        // With 5000 frames announced and 3000 written, this adds 1024 and then 976. `left` cannot
        // wrap below zero, because Write refuses frames beyond the announced count.
        for (std::uint64_t left; (left = options_.expectedFrames - dataBytes_ / blockAlign_) > 0;) {
            if (!WriteFrames(silence.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, 1024)), error)) {
                return false;
            }
        }
    }
    // Comes after the silence, which can change whether the size is odd. The pad byte stays out of
    // dataBytes_: one mono 24-bit frame stores a data size of 3, while the RIFF size counts 4.
    if ((dataBytes_ & 1) != 0) {
        const std::uint8_t pad = 0;
        if (!output_.Write(&pad, 1, &text)) {
            return Fail(std::move(text), error);
        }
    }
    if (output_.seekable()) {
        HeaderPlan plan;
        // Must match the choice made in Open: the header's length depends only on the format and
        // this flag, so the rewrite covers the first header exactly and ends where the samples
        // begin.
        plan.reserveDs64 = options_.rf64 != Rf64Mode::Never;
        plan.rf64 = plan.reserveDs64 && (options_.rf64 == Rf64Mode::Always || !FitsRiff(dataBytes_));
        plan.frames = dataBytes_ / blockAlign_;
        plan.dataBytes = dataBytes_;
        const WaveHeader header = BuildWaveHeader(format_, plan);
        if (!output_.Rewrite(0, header.bytes, header.size, &text)) {
            return Fail(std::move(text), error);
        }
    }
    // Last, so that the output is committed only with its padding and final header in place.
    if (!output_.Commit(&text)) {
        return Fail(std::move(text), error);
    }
    return true;
}

}  // namespace wave
