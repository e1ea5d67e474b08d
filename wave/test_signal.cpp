#include "wave/test_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "wave/file_io.h"

#include "wave/wave_format.h"
#include "wave/wave_header.h"
#include "wave/wave_writer.h"

namespace wave {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kBaseFrequency = 220.0;
constexpr double kToneAmplitude = 0.25;
constexpr float kClickAmplitude = 0.5f;
constexpr std::size_t kFramesPerBlock = 4096;

// The tone of `channel` at frame `frame`. The frequency is a whole number of hertz, so the tone
// repeats every second and its phase is taken from the frame's place within the second: it stays
// exact however long the file.
float ToneSample(std::uint16_t channel, std::uint64_t frame, std::uint32_t sampleRate) {
    const std::uint64_t cycles = static_cast<std::uint64_t>(kBaseFrequency) * (channel + 1u);
    const std::uint64_t step = (cycles * (frame % sampleRate)) % sampleRate;
    const double phase = kTwoPi * static_cast<double>(step) / static_cast<double>(sampleRate);
    return static_cast<float>(kToneAmplitude * std::sin(phase));
}

void FillBlock(std::uint64_t firstFrame, std::size_t frames, std::uint16_t channels,
               std::uint32_t sampleRate, float* out) {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint64_t frame = firstFrame + i;
        const float click = frame % sampleRate == 0 ? kClickAmplitude : 0.0f;
        for (std::uint16_t c = 0; c < channels; ++c) {
            out[i * channels + c] = ToneSample(c, frame, sampleRate) + click;
        }
    }
}

// Whether `bytes` fit in the space left where `path` goes: a length that cannot is refused before
// the disk is filled with it. A stream, or a folder whose space cannot be told, is not asked.
bool Fits(const std::string& path, std::uint64_t bytes, std::string* error) {
    std::filesystem::path target;
    if (path == "-" || !ToFilePath(path, &target)) return true;
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(target, code);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return true;
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::space_info space = std::filesystem::space(folder, code);
    if (code || bytes <= space.available) return true;
    char text[160];
    std::snprintf(text, sizeof text, "the file would take %.1f GB, but only %.1f GB are free there",
                  static_cast<double>(bytes) / 1e9, static_cast<double>(space.available) / 1e9);
    *error = text;
    return false;
}

bool WriteSignal(const std::string& path, std::uint16_t channels, std::uint32_t channelMask,
                 std::uint32_t sampleRate, double seconds, std::string* error,
                 const std::function<bool()>& stopped) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        *error =
            "duration must be a non-negative number of seconds, not " + std::to_string(seconds);
        return false;
    }
    const WaveFormat format{SampleType::Float, channels, sampleRate, 32, 32, channelMask};
    // An absurd length is refused before any sample is written, and the writer refuses what it
    // cannot hold at Open; outputs past 4 GiB become RF64.
    const double frameCount = std::round(seconds * sampleRate);
    if (frameCount >= 0x1p53) {
        char text[64];
        std::snprintf(text, sizeof text, "duration of %g s is too long", seconds);
        *error = text;
        return false;
    }
    if (!Fits(path, static_cast<std::uint64_t>(frameCount) * channels * 4u, error)) return false;
    WriterOptions options;
    options.expectedFrames = static_cast<std::uint64_t>(frameCount);
    WaveWriter writer;
    if (!writer.Open(path, format, options, error)) {
        return false;
    }
    const auto frames = static_cast<std::uint64_t>(frameCount);
    std::vector<float> block(kFramesPerBlock * channels);
    for (std::uint64_t first = 0; first < frames; first += kFramesPerBlock) {
        if (stopped && stopped()) {
            *error = "stopped";
            return false;
        }
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kFramesPerBlock, frames - first));
        FillBlock(first, count, channels, sampleRate, block.data());
        if (!writer.Write(block.data(), count, error)) {
            return false;
        }
    }
    return writer.Commit(error);
}

}  // namespace

bool WriteTestSignal(const std::string& path, std::uint16_t channels, std::uint32_t channelMask,
                     std::uint32_t sampleRate, double seconds, std::string* error,
                     const std::function<bool()>& stopped) {
    std::string text;
    const bool written = WriteSignal(path, channels, channelMask, sampleRate, seconds, &text, stopped);
    if (error != nullptr) {
        *error = std::move(text);
    }
    return written;
}

}  // namespace wave
