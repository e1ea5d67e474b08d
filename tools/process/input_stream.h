// The input as the APO is given it: the wave file's frames as floats, in the channels and at the
// rate negotiated, read a period at a time. Channels are taken from the file channel each one
// carries; the rate is converted by the resampler when it differs, on whichever side of the
// channel map has fewer channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/process/resampler.h"
#include "wave/wave_reader.h"

namespace lfxhost {

class InputStream {
public:
    // `reader` is open and stays alive while the stream is read.
    InputStream(wave::WaveReader* reader, std::vector<int> channelSources, std::uint32_t rate);

    // Prepares the resampler if the rate changes; false with the reason in `error`.
    bool Start(std::string* error);

    // Frames the stream will give, or WaveReader::kUnknownFrameCount.
    std::uint64_t frameCount() const;

    // Fills up to `frames` frames; returns fewer only at the end. 0 with `error` set on failure.
    std::size_t Read(float* out, std::size_t frames, std::string* error);

    // NaN and infinite samples among the file's samples read so far, in every channel.
    std::uint64_t nonFiniteSamples() const { return nonFinite_; }
    // The file's frames read so far, at its own rate.
    std::uint64_t fileFramesRead() const { return fileFramesRead_; }

private:
    // Reads file frames and arranges their channels into `target`; a map that changes nothing
    // reads straight into it.
    std::size_t ReadMapped(float* target, std::size_t frames, std::string* error);
    // Copies file frames into the stream's channels.
    void Map(const float* file, std::size_t frames, float* target) const;

    wave::WaveReader* reader_;
    std::vector<int> sources_;
    bool identity_ = false;
    // The resampler runs on the file's channels, before the map.
    bool resampleFirst_ = false;
    std::vector<float> resampled_;
    std::uint32_t rate_;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> fileFrames_;
    std::vector<float> mapped_;
    std::size_t mappedFrames_ = 0;
    std::size_t mappedTaken_ = 0;
    bool ended_ = false;
    std::uint64_t nonFinite_ = 0;
    std::uint64_t fileFramesRead_ = 0;
};

}  // namespace lfxhost
