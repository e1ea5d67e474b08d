// Files for lfxhost's tests: a temporary folder removed with everything in it, and wave
// files written from and read into sample vectors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "wave/wave_format.h"

namespace tooltest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path folder_;
};

wave::WaveFormat FloatWave(std::uint16_t channels, std::uint32_t rate, std::uint32_t mask);

// Writes interleaved samples; fails the current test on error.
void WriteWave(const std::string& path, const wave::WaveFormat& format, const std::vector<float>& samples);

struct WaveData {
    wave::WaveFormat format;
    std::vector<float> samples;
    std::size_t frames() const { return format.channels == 0 ? 0 : samples.size() / format.channels; }
    float At(std::size_t frame, unsigned channel) const { return samples[frame * format.channels + channel]; }
    std::vector<float> Channel(unsigned channel) const {
        std::vector<float> values;
        for (std::size_t j = 0; j < frames(); ++j) values.push_back(At(j, channel));
        return values;
    }
};

// Reads a whole wave file; fails the current test on error.
WaveData ReadWave(const std::string& path);

}  // namespace tooltest
