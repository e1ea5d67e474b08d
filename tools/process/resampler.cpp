#include "tools/process/resampler.h"

#include <algorithm>
#include <cstring>

#include <soxr.h>

namespace lfxhost {

Resampler::~Resampler() {
    if (soxr_ != nullptr) soxr_delete(static_cast<soxr_t>(soxr_));
}

bool Resampler::Open(unsigned channels, std::uint32_t inRate, std::uint32_t outRate, std::string* error) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t failure = nullptr;
    soxr_ = soxr_create(inRate, outRate, channels, &failure, &io, &quality, nullptr);
    if (failure != nullptr || soxr_ == nullptr) {
        *error = std::string("cannot resample from ") + std::to_string(inRate) + " to " + std::to_string(outRate) +
                 " Hz: " + (failure != nullptr ? failure : "libsoxr failed");
        return false;
    }
    channels_ = channels;
    inRate_ = inRate;
    outRate_ = outRate;
    return true;
}

std::uint64_t Resampler::OutputFrames(std::uint64_t frames) const {
    // Rounded to the nearest frame in integers, so both builds agree.
    return (frames * outRate_ + inRate_ / 2) / inRate_;
}

std::size_t Resampler::Process(const float* in, std::size_t frames, bool end, float* out, std::size_t capacity,
                               std::size_t* taken) {
    *taken = 0;
    const std::uint64_t due = end ? OutputFrames(framesIn_) : ~std::uint64_t{0};
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, due - std::min(due, framesOut_)));
    if (capacity == 0) return 0;
    std::size_t done = 0;
    if (!end) {
        soxr_process(static_cast<soxr_t>(soxr_), in, frames, taken, out, capacity, &done);
        framesIn_ += *taken;
    } else if (!drained_) {
        // A null input tells the library the input has ended; it then gives out its tail.
        soxr_process(static_cast<soxr_t>(soxr_), nullptr, 0, nullptr, out, capacity, &done);
        if (done == 0) drained_ = true;
    }
    // Past the library's tail the count is made up with silence, up to the exact length.
    if (end && done == 0) {
        done = capacity;
        std::memset(out, 0, done * channels_ * sizeof(float));
    }
    framesOut_ += done;
    return done;
}

}  // namespace lfxhost
