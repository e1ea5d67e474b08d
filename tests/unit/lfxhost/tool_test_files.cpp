/*
 * Gives tests a scratch folder that lives as long as its TempFolder object, and moves interleaved
 * float samples to and from wave files through WaveWriter and WaveReader. Failures are reported
 * through GoogleTest instead of return values, so these helpers are meant to be called from within
 * a running test.
 */
#include "tool_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>

#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace tooltest {

TempFolder::TempFolder() {
    // Test programs run in parallel; a random name keeps their folders apart.
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = std::filesystem::temp_directory_path() /
              ("lfxhost-test-" + std::to_string(random()) + "-" + std::to_string(stamp));
    std::filesystem::create_directories(folder_);
}

// The overload with an error code does not throw; an exception leaving a destructor would end the
// test program. A folder that cannot be removed is left behind silently.
TempFolder::~TempFolder() {
    std::error_code code;
    std::filesystem::remove_all(folder_, code);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator gives no fixed order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

wave::WaveFormat FloatWave(std::uint16_t channels, std::uint32_t rate, std::uint32_t mask) {
    wave::WaveFormat format;
    format.type = wave::SampleType::Float;
    format.channels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = 32;
    format.validBits = 32;
    format.channelMask = mask;
    return format;
}

// The ASSERT macros return from this function only, so the calling test runs on after a failure.
// channels must not be 0, and samples beyond the last whole frame are not written.
void WriteWave(const std::string& path, const wave::WaveFormat& format, const std::vector<float>& samples) {
    wave::WaveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, format, &error)) << error;
    ASSERT_TRUE(writer.Write(samples.data(), samples.size() / format.channels, &error)) << error;
    ASSERT_TRUE(writer.Commit(&error)) << error;
}

// Uses EXPECT because ASSERT needs a function that returns void.
WaveData ReadWave(const std::string& path) {
    WaveData data;
    wave::WaveReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(path, &error)) << error;
    data.format = reader.format();
    data.samples.resize(static_cast<std::size_t>(reader.frameCount()) * data.format.channels);
    std::size_t done = 0;
    while (done < reader.frameCount()) {
        // Read counts in frames but the buffer in samples: after 100 stereo frames the next block
        // starts at sample 200.
        const std::size_t got = reader.Read(data.samples.data() + done * data.format.channels,
                                            static_cast<std::size_t>(reader.frameCount()) - done, &error);
        // No progress means an error or an early end; without this exit the loop would never
        // finish. The check below then reports the shortfall.
        if (got == 0) break;
        done += got;
    }
    EXPECT_EQ(done, reader.frameCount()) << error;
    return data;
}

}  // namespace tooltest
