// libFuzzer target for the wave reader: any input must be either refused with a reason or read to
// its end, frame count and sample range as promised, without a crash or an out-of-bounds read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wave/wave_reader.h"

namespace {

// An odd block size, so reads end in the middle of what the reader fetches at once.
constexpr std::size_t kBlockFrames = 37;

// The reader promises PCM, A-law and mu-law in [-1, 1] (the largest 32-bit step rounds to 1 in
// float); float comes as stored and is not checked.
bool SamplesInRange(const wave::WaveFormat& format, const float* samples, std::size_t count) {
    if (format.type == wave::SampleType::Float) {
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!(samples[i] >= -1.0f && samples[i] <= 1.0f)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wave::WaveReader reader;
    std::string error;
    if (!reader.OpenMemory(data, size, &error)) {
        // A refusal always says why.
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const wave::WaveFormat& format = reader.format();
    std::vector<float> block(kBlockFrames * format.channels);
    std::uint64_t frames = 0;
    for (std::size_t n; (n = reader.Read(block.data(), kBlockFrames, &error)) > 0;) {
        if (n > kBlockFrames || !SamplesInRange(format, block.data(), n * format.channels)) {
            std::abort();
        }
        frames += n;
    }
    // A memory block cannot fail mid-read: every frame the header promised is delivered.
    if (!error.empty() || frames != reader.frameCount()) {
        std::abort();
    }
    return 0;
}
