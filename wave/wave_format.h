// The sample format of a wave file, as the reader finds it and as the writer produces it.
#pragma once

#include <cstdint>
#include <string>

namespace wave {

enum class SampleType { Pcm, Float };

struct WaveFormat {
    SampleType type = SampleType::Pcm;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    // Container bits: the storage size of one sample.
    std::uint16_t bitsPerSample = 0;
    // Bits of the container that carry the signal, counted from the most significant end.
    std::uint16_t validBits = 0;
    // Speaker positions of the channels; 0 when the file has none.
    std::uint32_t channelMask = 0;
};

// One line for people, for example "16-bit PCM, 2 channels, 44100 Hz".
std::string DescribeFormat(const WaveFormat& format);

// Bytes one frame (one sample of every channel) takes in the data chunk.
std::uint32_t BlockAlign(const WaveFormat& format);

}  // namespace wave
