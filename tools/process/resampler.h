// Sample-rate conversion of interleaved float frames with libsoxr (LGPL-2.1), streamed: frames go
// in as they come and come out as the library produces them, so memory stays the same whatever
// the length. The library removes its own delay, so the output lines up with the input, and the
// count is made exact: an input of N frames gives round(N x out / in) frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lfxhost {

class Resampler {
public:
    Resampler() = default;
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Prepares the conversion; false with the reason in `error`.
    bool Open(unsigned channels, std::uint32_t inRate, std::uint32_t outRate, std::string* error);

    // Frames of output an input of `frames` frames gives.
    std::uint64_t OutputFrames(std::uint64_t frames) const;

    // Takes `frames` input frames (none with `end` to drain the tail) and writes at most
    // `capacity` output frames to `out`. Returns the output frames written and the input frames
    // taken in `taken`; call again with the rest.
    std::size_t Process(const float* in, std::size_t frames, bool end, float* out, std::size_t capacity,
                        std::size_t* taken);

private:
    void* soxr_ = nullptr;
    unsigned channels_ = 0;
    std::uint32_t inRate_ = 0;
    std::uint32_t outRate_ = 0;
    std::uint64_t framesIn_ = 0;
    std::uint64_t framesOut_ = 0;
    bool drained_ = false;
};

}  // namespace lfxhost
