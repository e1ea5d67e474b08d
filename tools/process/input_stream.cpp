#include "tools/process/input_stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lfxhost {
namespace {

// File frames read in one go: a few periods, so memory stays small.
constexpr std::size_t kChunkFrames = 4096;

// NaN and the infinities have every exponent bit set: an integer test. Only float files can
// hold them; integer samples decode to finite values.
std::uint64_t CountNonFinite(const float* samples, std::size_t count) {
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        found += (std::bit_cast<std::uint32_t>(samples[i]) & 0x7F800000u) == 0x7F800000u ? 1 : 0;
    }
    return found;
}

}  // namespace

InputStream::InputStream(wave::WaveReader* reader, std::vector<int> channelSources, std::uint32_t rate)
    : reader_(reader), sources_(std::move(channelSources)), rate_(rate) {}

bool InputStream::Start(std::string* error) {
    identity_ = sources_.size() == reader_->format().channels;
    for (std::size_t c = 0; c < sources_.size(); ++c) identity_ = identity_ && sources_[c] == static_cast<int>(c);
    fileFrames_.assign(kChunkFrames * reader_->format().channels, 0.0f);
    mapped_.assign(kChunkFrames * sources_.size(), 0.0f);
    if (rate_ == reader_->format().sampleRate) return true;
    // Resampling costs per channel: fewer file channels (mono given as stereo) are resampled
    // before the map copies them, more (channels left out) after it.
    resampleFirst_ = reader_->format().channels < sources_.size();
    if (resampleFirst_) resampled_.assign(kChunkFrames * reader_->format().channels, 0.0f);
    const std::size_t channels = resampleFirst_ ? reader_->format().channels : sources_.size();
    resampler_ = std::make_unique<Resampler>();
    return resampler_->Open(static_cast<unsigned>(channels), reader_->format().sampleRate, rate_, error);
}

std::uint64_t InputStream::frameCount() const {
    const std::uint64_t frames = reader_->frameCount();
    if (frames == wave::WaveReader::kUnknownFrameCount || !resampler_) return frames;
    return resampler_->OutputFrames(frames);
}

std::size_t InputStream::ReadMapped(float* target, std::size_t frames, std::string* error) {
    float* decoded = identity_ || resampleFirst_ ? target : fileFrames_.data();
    const std::size_t got = reader_->Read(decoded, frames, error);
    const std::size_t in = reader_->format().channels;
    fileFramesRead_ += got;
    // Counted in the file's own channels, before a channel is left out or doubled.
    if (reader_->format().type == wave::SampleType::Float) nonFinite_ += CountNonFinite(decoded, got * in);
    if (identity_ || resampleFirst_) return got;
    Map(fileFrames_.data(), got, target);
    return got;
}

void InputStream::Map(const float* file, std::size_t frames, float* target) const {
    const std::size_t in = reader_->format().channels;
    const std::size_t out = sources_.size();
    for (std::size_t j = 0; j < frames; ++j) {
        for (std::size_t c = 0; c < out; ++c) target[j * out + c] = file[j * in + static_cast<std::size_t>(sources_[c])];
    }
}

std::size_t InputStream::Read(float* out, std::size_t frames, std::string* error) {
    error->clear();
    const std::size_t channels = sources_.size();
    std::size_t done = 0;
    while (done < frames) {
        if (!resampler_) {
            const std::size_t got = ReadMapped(out + done * channels, std::min(frames - done, kChunkFrames), error);
            if (got == 0) return error->empty() ? done : 0;
            done += got;
            continue;
        }
        if (mappedTaken_ == mappedFrames_ && !ended_) {
            mappedFrames_ = ReadMapped(mapped_.data(), kChunkFrames, error);
            mappedTaken_ = 0;
            if (!error->empty()) return 0;
            ended_ = mappedFrames_ == 0;
        }
        // mapped_ holds file channels when they are resampled first.
        const std::size_t resampled = resampleFirst_ ? reader_->format().channels : channels;
        float* target = resampleFirst_ ? resampled_.data() : out + done * channels;
        const std::size_t capacity = resampleFirst_ ? std::min(frames - done, kChunkFrames) : frames - done;
        std::size_t taken = 0;
        const std::size_t made = resampler_->Process(mapped_.data() + mappedTaken_ * resampled,
                                                     mappedFrames_ - mappedTaken_, ended_, target, capacity, &taken);
        if (resampleFirst_) Map(resampled_.data(), made, out + done * channels);
        mappedTaken_ += taken;
        done += made;
        if (ended_ && made == 0) break;
    }
    return done;
}

}  // namespace lfxhost
